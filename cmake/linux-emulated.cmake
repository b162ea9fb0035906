# The part that every Linux target tested under qemu-user shares. The toolchain file that includes
# it sets HOSTGAUGE_ARCH (the jar's name for the machine, also qemu's) and HOSTGAUGE_TRIPLET (the
# cross compiler's prefix).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${HOSTGAUGE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${HOSTGAUGE_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${HOSTGAUGE_TRIPLET})
