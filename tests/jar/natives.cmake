# The natives as they ship (stripped) have the form of the tested builds.
foreach(arch ${arches})
    add_test(NAME shipped_form_linux-${arch}
        COMMAND ${scripts}/check-linux-library ${dist}/linux-${arch}/libhostgauge.so ${arch} ${floor_${arch}})
endforeach()
foreach(arch x86 x86_64)
    add_test(NAME shipped_form_windows-${arch}
        COMMAND ${scripts}/check-windows-dll ${dist}/windows-${arch}/hostgauge.dll ${arch})
endforeach()

# musl (Alpine): a host linked against musl loads the shipped x86-64 and aarch64 natives with
# musl's dynamic linker and takes readings, from the sample listings, from the stand-in that counts
# what it inherited, and from the real programs;
# and every symbol those natives import is one that musl defines.
set(musl_tests)
hostgauge_native_tool(standin)
foreach(arch x86_64 aarch64)
    set(musl_host ${CMAKE_CURRENT_BINARY_DIR}/musl_host-${arch})
    add_custom_command(OUTPUT ${musl_host}
        COMMAND ${arch}-linux-musl-gcc -O2 -Wall -Wextra -pthread -o ${musl_host}
                ${CMAKE_CURRENT_SOURCE_DIR}/musl/musl_host.c
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/musl/musl_host.c
        VERBATIM)
    add_custom_target(musl_host_${arch} ALL DEPENDS ${musl_host})
    set(run_musl_host ${musl_host})
    set(musl_limit ${limit})
    if(arch IN_LIST emulated)
        set(run_musl_host ${scripts}/emulate ${emulator_${arch}} ${musl_host})
        set(musl_limit ${emulated_limit})
    endif()
    hostgauge_add_test(musl_sample_readings_${arch} ${musl_limit}
        ${scripts}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
        ${run_musl_host} ${dist}/linux-${arch}/libhostgauge.so sample)
    # musl has no close-from action: the child closes them itself, whatever other threads open.
    hostgauge_add_test(musl_inherited_descriptors_${arch} ${musl_limit}
        ${scripts}/in-mount-namespace --bind ${standin} /bin/ps --bind ${standin} /usr/bin/free --
        ${run_musl_host} ${dist}/linux-${arch}/libhostgauge.so inherited)
    hostgauge_add_test(musl_real_readings_${arch} ${musl_limit}
        ${run_musl_host} ${dist}/linux-${arch}/libhostgauge.so real)
    add_test(NAME musl_imports_${arch}
        COMMAND ${scripts}/check-musl-imports ${dist}/linux-${arch}/libhostgauge.so
                /usr/lib/${arch}-linux-musl/libc.so)
    list(APPEND musl_tests musl_sample_readings_${arch} musl_inherited_descriptors_${arch}
        musl_real_readings_${arch})
    if(arch IN_LIST emulated)
        set_tests_properties(musl_sample_readings_${arch} musl_inherited_descriptors_${arch}
            musl_real_readings_${arch} PROPERTIES LABELS emulated)
    endif()
endforeach()
set_tests_properties(${musl_tests} PROPERTIES SKIP_RETURN_CODE 77)
