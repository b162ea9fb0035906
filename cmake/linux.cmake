# Every Linux target, from its row of the platform table (HOSTGAUGE_PLATFORM): the compilers of
# the row's package, and for any but the machine's own g++ a cross build for the row's machine and
# multiarch triplet. A compiler from another release's root (package@release) runs through the
# links that scripts/setup made in that root's .bin (cmake/tool-in-root).
include(${CMAKE_CURRENT_LIST_DIR}/platforms.cmake)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HOSTGAUGE_PLATFORM)
hostgauge_platform(${HOSTGAUGE_PLATFORM})
set(compilers ${platform_prefix}-)
if(NOT platform_tools STREQUAL "-")
    set(compilers ${HOSTGAUGE_ROOTS}/tools-${platform_tools}/.bin/${platform_prefix}-)
endif()
set(CMAKE_C_COMPILER ${compilers}gcc)
set(CMAKE_CXX_COMPILER ${compilers}g++)
if(platform_cross)
    set(CMAKE_SYSTEM_NAME Linux)
    set(CMAKE_SYSTEM_PROCESSOR ${platform_processor})
    set(CMAKE_LIBRARY_ARCHITECTURE ${platform_triplet})
endif()
