# hostgauge.dll: the bridge with the Windows probes, with no C runtime. HOSTGAUGE_ARCH (x86 or
# x86_64, from the toolchain file) picks the export list and the machine-dependent JNI layer.
add_library(hostgauge SHARED
    bridge/Vellaroska_GestoreNative.cpp windows/probes.cpp windows/hostgauge-${HOSTGAUGE_ARCH}.def)
set_target_properties(hostgauge PROPERTIES PREFIX "" OUTPUT_NAME hostgauge)
target_include_directories(hostgauge PRIVATE ${CMAKE_SOURCE_DIR}/bridge)
target_link_libraries(hostgauge PRIVATE hostgauge_jni)
target_compile_definitions(hostgauge PRIVATE _WIN32_WINNT=0x0600 WIN32_LEAN_AND_MEAN)
target_compile_options(hostgauge PRIVATE ${HOSTGAUGE_LIBRARY_FLAGS}
    -fno-stack-protector -fno-stack-check)
# x64 Windows unwinds every non-leaf function from its table entries (.pdata, .xdata), also
# through frames that raise no exception: a fault inside pdh.dll, a debugger, a profiler. They are
# plain data, no runtime.
if(HOSTGAUGE_ARCH STREQUAL x86_64)
    target_compile_options(hostgauge PRIVATE -fasynchronous-unwind-tables)
endif()
# The entry point's symbol carries stdcall decoration on x86 only.
if(HOSTGAUGE_ARCH STREQUAL x86)
    set(entry _hostgaugeEntry@12)
else()
    set(entry hostgaugeEntry)
endif()
# -nostdlib: any call the compiler would generate into a runtime (memset, stack probes, 64-bit
# helpers) fails the link instead of dragging a runtime DLL in.
# No link time stamp in the image: the same sources give the same bytes.
target_link_options(hostgauge PRIVATE -nostdlib -Wl,-e,${entry} -Wl,--no-insert-timestamp
    ${HOSTGAUGE_LIBRARY_LINK_FLAGS})
target_link_libraries(hostgauge PRIVATE kernel32 pdh)
