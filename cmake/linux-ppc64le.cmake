# 64-bit POWER Linux, little-endian (ELFv2), with Debian's cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(HOSTGAUGE_ARCH ppc64le)
set(HOSTGAUGE_TRIPLET powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-emulated.cmake)
