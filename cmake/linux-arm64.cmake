# 64-bit ARM Linux with Debian's aarch64 cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HOSTGAUGE_ARCH aarch64)
set(HOSTGAUGE_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-emulated.cmake)
