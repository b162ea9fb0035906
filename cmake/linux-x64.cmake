# 64-bit x86 Linux, the machine's own compiler and JVM.
set(CMAKE_C_COMPILER x86_64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(HOSTGAUGE_ARCH x86_64)
set(HOSTGAUGE_JVM /usr/lib/jvm/java-17-openjdk-amd64/bin/java)
