# The part that every Linux target tested under qemu-user shares. The toolchain file that includes
# it sets HOSTGAUGE_ARCH (the jar's name for the machine, also qemu's) and HOSTGAUGE_TRIPLET (the
# cross compiler's prefix).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${HOSTGAUGE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HOSTGAUGE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${HOSTGAUGE_TRIPLET})
# Every emulated program starts through one launcher (tests/scripts/emulate): the emulator's
# environment and the root of the target's libraries are set there.
get_filename_component(HOSTGAUGE_EMULATE ${CMAKE_CURRENT_LIST_DIR}/../tests/scripts/emulate ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTGAUGE_EMULATE} ${HOSTGAUGE_ARCH})
