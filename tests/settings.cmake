# What the presets' tests and the jar's tests share, set once.
include_guard(GLOBAL)
set(HOSTGAUGE_FIXTURES ${CMAKE_CURRENT_LIST_DIR}/fixtures)
# The sample listings (15.5; 300, 120, 180) mounted over the real programs, for
# tests/scripts/in-mount-namespace (the caller ends the list with --).
set(HOSTGAUGE_SAMPLE_BINDS --bind ${HOSTGAUGE_FIXTURES}/ps-sample /bin/ps
                           --bind ${HOSTGAUGE_FIXTURES}/free-sample /usr/bin/free)
# A JVM under qemu-user: the JDK starts processes through a helper program of the target by
# default, which the kernel cannot exec without a binfmt handler; a plain fork and exec of the
# listing program needs none. Emulated, the JIT's optimising compiler and the parallel collector
# cost more processor time than a test saves by them: the quick compiler alone and the serial
# collector (a Zero VM, which has neither, ignores them).
set(HOSTGAUGE_EMULATED_JVM_OPTIONS -Djdk.lang.Process.launchMechanism=FORK
    -XX:+IgnoreUnrecognizedVMOptions -XX:TieredStopAtLevel=1 -XX:+UseSerialGC)
