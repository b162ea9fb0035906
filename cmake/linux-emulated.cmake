# The part that every Linux target tested under qemu-user shares. The toolchain file that includes
# it sets HOSTGAUGE_ARCH (the jar's name for the machine, also qemu's), HOSTGAUGE_TRIPLET (the
# cross compiler's prefix) and HOSTGAUGE_DEBIAN_ARCH (the architecture of its JVM package).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${HOSTGAUGE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HOSTGAUGE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${HOSTGAUGE_TRIPLET})
# Every emulated program starts through one launcher (tests/scripts/emulate): the emulator's
# environment and the root of the target's libraries are set there.
get_filename_component(HOSTGAUGE_EMULATE ${CMAKE_CURRENT_LIST_DIR}/../tests/scripts/emulate ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTGAUGE_EMULATE} ${HOSTGAUGE_ARCH})
include(${CMAKE_CURRENT_LIST_DIR}/emulated-jvm.cmake)
hostgauge_emulated_jvm(HOSTGAUGE_JVM ${HOSTGAUGE_ARCH} ${HOSTGAUGE_DEBIAN_ARCH})
# The JDK starts processes through a helper program of the target by default, which the kernel
# cannot exec without a binfmt handler; a plain fork and exec of the listing program needs none.
set(HOSTGAUGE_JVM_OPTIONS -Djdk.lang.Process.launchMechanism=FORK)
