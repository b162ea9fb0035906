# Every Windows target, from its row of the platform table (HOSTGAUGE_PLATFORM): cross-built with
# MinGW-w64 of the row's triplet, in its POSIX thread model (which the test framework needs; the
# library itself links no runtime).
include(${CMAKE_CURRENT_LIST_DIR}/platforms.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOSTGAUGE_PLATFORM)
hostgauge_platform(${HOSTGAUGE_PLATFORM})
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${platform_processor})
set(CMAKE_C_COMPILER ${platform_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${platform_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${platform_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${platform_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
