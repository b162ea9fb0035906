# 64-bit ARM Linux with Debian's aarch64 cross compiler. Test programs and the aarch64 JVM run
# under qemu-user, which finds the aarch64 libraries of the multiarch install under /.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
set(HOSTGAUGE_ARCH aarch64)
set(HOSTGAUGE_JVM /usr/lib/jvm/java-17-openjdk-arm64/bin/java)
# The JDK starts processes through its aarch64 helper program by default, which the kernel cannot
# exec without a binfmt handler; a plain fork and exec of the listing program needs none.
set(HOSTGAUGE_JVM_OPTIONS -Djdk.lang.Process.launchMechanism=FORK)
