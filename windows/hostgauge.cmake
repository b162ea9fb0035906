# hostgauge.dll: the bridge with the Windows probes, with no C runtime.
add_library(hostgauge SHARED
    bridge/Vellaroska_GestoreNative.cpp windows/probes.cpp windows/hostgauge.def)
set_target_properties(hostgauge PROPERTIES PREFIX "" OUTPUT_NAME hostgauge)
target_include_directories(hostgauge PRIVATE
    ${CMAKE_SOURCE_DIR}/bridge ${CMAKE_SOURCE_DIR}/windows/jni ${HOSTGAUGE_JNI_INCLUDE})
target_compile_definitions(hostgauge PRIVATE _WIN32_WINNT=0x0600 WIN32_LEAN_AND_MEAN)
target_compile_options(hostgauge PRIVATE ${HOSTGAUGE_LIBRARY_FLAGS}
    -fno-stack-protector -fno-stack-check)
# -nostdlib: any call the compiler would generate into a runtime (memset, stack probes, 64-bit
# helpers) fails the link instead of dragging a runtime DLL in.
target_link_options(hostgauge PRIVATE -nostdlib -Wl,-e,_hostgaugeEntry@12)
target_link_libraries(hostgauge PRIVATE kernel32 pdh)
set(CMAKE_CXX_STANDARD_LIBRARIES "")
