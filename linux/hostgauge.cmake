# libhostgauge.so: the bridge with the Linux probes.
add_library(hostgauge_bridge OBJECT bridge/Vellaroska_GestoreNative.cpp)
# Its parts, each an object library that a test can link alone: the parsers (line reader and
# handlers; all the fuzzers need), the capture (deadline, wait; it feeds the parsers), the spawn
# (the child, its descriptors and group, the fork fallback), the probes and the console
# diagnostics.
add_library(hostgauge_parsers OBJECT linux/parsers.cpp)
add_library(hostgauge_capture OBJECT linux/capture.cpp)
add_library(hostgauge_spawn OBJECT linux/spawn.cpp)
add_library(hostgauge_probes OBJECT linux/probes.cpp)
add_library(hostgauge_diagnostics OBJECT linux/esegui.cpp)
# The library is linked from them in this order.
set(parts
    hostgauge_bridge hostgauge_capture hostgauge_spawn hostgauge_parsers hostgauge_probes
    hostgauge_diagnostics)
foreach(part ${parts})
    set_target_properties(${part} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${part} PRIVATE ${HOSTGAUGE_LIBRARY_FLAGS})
    target_include_directories(${part} PUBLIC ${CMAKE_SOURCE_DIR}/bridge)
    # For "spawn.h" only: <spawn.h> stays the C library's.
    target_compile_options(${part} PUBLIC -iquote ${CMAKE_SOURCE_DIR}/linux)
endforeach()
# The first version of dlsym in each architecture's glibc (see linux/spawn.cpp), from the
# platform table.
target_compile_definitions(hostgauge_spawn PRIVATE HOSTGAUGE_DLSYM_VERSION="${target_dlsym}")

target_link_libraries(hostgauge_bridge PRIVATE hostgauge_jni)

if(HOSTGAUGE_SANITIZE)
    # The sanitizer runtimes live in the executable: the tests link the objects directly.
    add_library(hostgauge STATIC)
    target_link_libraries(hostgauge PUBLIC ${parts})
    return()
endif()

add_library(hostgauge SHARED)
target_link_libraries(hostgauge PRIVATE ${parts})
target_include_directories(hostgauge INTERFACE ${CMAKE_SOURCE_DIR}/bridge)
target_compile_options(hostgauge INTERFACE -iquote ${CMAKE_SOURCE_DIR}/linux)
set(HOSTGAUGE_EXPORTS ${CMAKE_SOURCE_DIR}/linux/libhostgauge.map)
# libc.so.6 alone: libgcc statically, and whatever g++ adds by habit (libstdc++, libm) dropped.
# No start files: nothing of this library runs when it is loaded or unloaded. Calls between its
# own functions bind inside it, so a host that defines a getCpuState of its own changes no reading.
target_link_options(hostgauge PRIVATE
    -static-libgcc -nostartfiles -Wl,--as-needed -Wl,--no-undefined -Wl,-z,noexecstack
    -Wl,-Bsymbolic-functions
    -Wl,--version-script=${HOSTGAUGE_EXPORTS} ${HOSTGAUGE_LIBRARY_LINK_FLAGS})
set_target_properties(hostgauge PROPERTIES LINK_DEPENDS ${HOSTGAUGE_EXPORTS})

# Where a distribution installs a JNI library: <libdir>/jni, which Debian's JVMs search.
if(HOSTGAUGE_PACKAGE)
    include(GNUInstallDirs)
    install(TARGETS hostgauge LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/jni)
endif()
