# The library on a real JVM of the target (the toolchain file names it; the emulated targets run
# it under qemu-user): the reference class, JUnit 5 tests and variant classes.
# The target's JVM, from the platform table; under the emulator the JDK starts processes through a
# helper program of the target by default, which the kernel cannot exec without a binfmt handler,
# and a plain fork and exec of the listing program needs none.
hostgauge_linux_preset(jvm_preset ${HOSTGAUGE_ARCH})
hostgauge_jvm(HOSTGAUGE_JVM ${jvm_preset})
set(HOSTGAUGE_JVM_OPTIONS)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(HOSTGAUGE_JVM_OPTIONS -Djdk.lang.Process.launchMechanism=FORK)
endif()
if(NOT EXISTS "${HOSTGAUGE_JVM}")
    message(FATAL_ERROR "no JVM for ${HOSTGAUGE_ARCH} at '${HOSTGAUGE_JVM}' (scripts/setup test installs it)")
endif()

set(java_out ${HOSTGAUGE_JAVA_OUT})
file(GLOB test_sources ${CMAKE_CURRENT_SOURCE_DIR}/java/hostgauge/jvmtest/*.java)
set(variants inherited nomemused cpudouble staticdecl)
set(variant_commands)
set(variant_sources)
foreach(v ${variants})
    file(GLOB sources ${CMAKE_CURRENT_SOURCE_DIR}/java/variants/${v}/Vellaroska/*.java)
    list(APPEND variant_sources ${sources})
    list(APPEND variant_commands COMMAND ${HOSTGAUGE_JAVAC_COMMAND}
        -cp ${java_out}/test-classes -d ${java_out}/variants/${v} ${sources})
endforeach()
add_custom_command(OUTPUT ${java_out}/test-classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${java_out}/test-classes ${java_out}/variants
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -cp ${java_out}/classes:${HOSTGAUGE_JUNIT}
            -d ${java_out}/test-classes ${test_sources}
    ${variant_commands}
    COMMAND ${HOSTGAUGE_JAR_TOOL} --create --file ${java_out}/tests.jar -C ${java_out}/test-classes .
    COMMAND ${CMAKE_COMMAND} -E touch ${java_out}/test-classes.stamp
    DEPENDS ${java_out}/classes.stamp ${test_sources} ${variant_sources}
    COMMENT "Compiling the JVM tests"
    VERBATIM)
add_custom_target(java_test_classes ALL DEPENDS ${java_out}/test-classes.stamp)
add_dependencies(java_test_classes java_classes)

set(jvm ${run_target} ${HOSTGAUGE_JVM} ${HOSTGAUGE_JVM_OPTIONS} -Xcheck:jni -Xshare:auto
    -Djava.library.path=$<TARGET_FILE_DIR:hostgauge>
    -Dhostgauge.test.library=$<TARGET_FILE:hostgauge>
    -Dhostgauge.variants=${java_out}/variants)
set(junit ${HOSTGAUGE_JUNIT_COMMAND}
    -cp ${java_out}/classes:${java_out}/tests.jar --scan-classpath ${java_out}/tests.jar)
# -Xcheck:jni reports misuse as warnings; any of them fails the test.
set(jni_misuse "WARNING in native method|FATAL ERROR in native method")

hostgauge_add_test(jvm_contract ${jvm_limit} ${jvm} ${junit})

hostgauge_add_test(jvm_no_process ${jvm_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/expect-output "Non riesco a fare la fork" --
            ${nofork} ${jvm} -Dhostgauge.mode=nofork ${junit})

foreach(locale C de_DE.UTF-8)
    string(SUBSTRING ${locale} 0 2 language)
    if(language STREQUAL "C")
        set(language en)
    endif()
    hostgauge_add_test(jvm_fixtures_${language} ${jvm_limit}
        ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS}
                env LANG=${locale} LC_ALL=${locale}
                ${jvm} -Dhostgauge.mode=fixtures -Dhostgauge.language=${language} ${junit})
    set_tests_properties(jvm_fixtures_${language} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()

hostgauge_add_test(jvm_wide_figures ${jvm_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace
            --bind ${HOSTGAUGE_FIXTURES}/free-past-2gib /usr/bin/free --
            ${jvm} -Dhostgauge.mode=wide ${junit})
set_tests_properties(jvm_wide_figures PROPERTIES SKIP_RETURN_CODE 77)

# Listing programs that hang, and a deadline of one second: every call returns.
hostgauge_add_test(jvm_deadline ${jvm_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace
            --bind ${HOSTGAUGE_FIXTURES}/ps-hangs /bin/ps --bind ${HOSTGAUGE_FIXTURES}/free-hangs /usr/bin/free --
            env HOSTGAUGE_TIMEOUT=1 ${jvm} -Dhostgauge.mode=deadline ${junit})
set_tests_properties(jvm_deadline PROPERTIES SKIP_RETURN_CODE 77)

# A JVM holding a listening socket and a file: the stand-in over ps and free counts what it got.
hostgauge_add_test(jvm_inherited_descriptors ${jvm_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace --bind ${standin} /bin/ps
            --bind ${standin} /usr/bin/free --
            env HOSTGAUGE_STANDIN=inherited ${jvm} -Dhostgauge.mode=inherit ${junit})
set_tests_properties(jvm_inherited_descriptors PROPERTIES SKIP_RETURN_CODE 77)

# Fewer rounds, alone, under the emulator (see soak_native).
if(run_target)
    set(jvm_soak_rounds 60)
else()
    set(jvm_soak_rounds 250)
endif()
hostgauge_add_test(jvm_soak ${jvm_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS}
            ${jvm} -Xms64m -Xmx64m -XX:+AlwaysPreTouch -Dhostgauge.mode=soak
            -Dhostgauge.soak.rounds=${jvm_soak_rounds} ${junit})
set_tests_properties(jvm_soak PROPERTIES SKIP_RETURN_CODE 77)

set_tests_properties(jvm_contract jvm_no_process jvm_fixtures_en jvm_fixtures_de jvm_wide_figures
    jvm_inherited_descriptors jvm_soak PROPERTIES
    FAIL_REGULAR_EXPRESSION "${jni_misuse}")
if(run_target)
    set_tests_properties(jvm_soak PROPERTIES RUN_SERIAL ON)
endif()
