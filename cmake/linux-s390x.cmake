# IBM Z Linux (s390x, big-endian) with Debian's cross compiler, tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HOSTGAUGE_ARCH s390x)
set(HOSTGAUGE_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-emulated.cmake)
