# 32-bit ARM Linux, hard-float (armhf), with Debian's cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(HOSTGAUGE_ARCH arm)
set(HOSTGAUGE_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-emulated.cmake)
