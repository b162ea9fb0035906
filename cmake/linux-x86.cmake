# 32-bit x86 Linux with Debian's i686 cross compiler (the multilib packages conflict with the
# other cross compilers; this one coexists with them).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(HOSTGAUGE_ARCH x86)
