# 64-bit x86 Linux, the machine's own compiler.
set(CMAKE_C_COMPILER x86_64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(HOSTGAUGE_ARCH x86_64)
