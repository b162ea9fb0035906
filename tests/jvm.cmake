# The library on a real JVM of the target (from the platform table; under qemu-user for the
# emulated targets): the reference class, JUnit 5 tests and variant classes, registered with
# hostgauge_jvm_test (tests/jvm-test.cmake), with the emulated JVM's options under the emulator
# (tests/settings.cmake).
hostgauge_jvm(HOSTGAUGE_JVM ${HOSTGAUGE_PLATFORM})
set(HOSTGAUGE_JVM_OPTIONS)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(HOSTGAUGE_JVM_OPTIONS ${HOSTGAUGE_EMULATED_JVM_OPTIONS})
endif()
if(NOT EXISTS "${HOSTGAUGE_JVM}")
    message(FATAL_ERROR "no JVM for ${HOSTGAUGE_ARCH} at '${HOSTGAUGE_JVM}' (scripts/setup test installs it)")
endif()

get_target_property(java_out java_classes HOSTGAUGE_FOLDER)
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

include(${CMAKE_CURRENT_SOURCE_DIR}/jvm-test.cmake)
set(jvm ${run_target} ${HOSTGAUGE_JVM} ${HOSTGAUGE_JVM_OPTIONS} -Xshare:auto)
set(suite NAME_PREFIX jvm_ LIMIT ${jvm_limit} JVM ${jvm}
    CLASSES ${java_out}/classes:${java_out}/tests.jar SCAN ${java_out}/tests.jar
    PROPERTIES -Djava.library.path=$<TARGET_FILE_DIR:hostgauge>
               -Dhostgauge.test.library=$<TARGET_FILE:hostgauge>
               -Dhostgauge.variants=${java_out}/variants)

hostgauge_jvm_test(contract ${suite})

hostgauge_jvm_test(no_process ${suite}
    BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/expect-output "Non riesco a fare la fork" -- ${nofork})

foreach(locale C de_DE.UTF-8)
    string(SUBSTRING ${locale} 0 2 language)
    if(language STREQUAL "C")
        set(language en)
    endif()
    hostgauge_jvm_test(fixtures ${suite} SUFFIX _${language}
        BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
               env LANG=${locale} LC_ALL=${locale}
        OPTIONS -Dhostgauge.language=${language})
endforeach()

hostgauge_jvm_test(wide_figures ${suite}
    BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace
           --bind ${HOSTGAUGE_FIXTURES}/free-past-2gib /usr/bin/free --)

# Listing programs that hang, and a deadline of one second: every call returns.
hostgauge_jvm_test(deadline ${suite}
    BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace
           --bind ${HOSTGAUGE_FIXTURES}/ps-hangs /bin/ps --bind ${HOSTGAUGE_FIXTURES}/free-hangs /usr/bin/free --
           env HOSTGAUGE_TIMEOUT=1)

# A JVM holding a listening socket and a file: the stand-in over ps and free counts what it got.
hostgauge_jvm_test(inherited_descriptors ${suite}
    BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace --bind ${standin} /bin/ps
           --bind ${standin} /usr/bin/free --
           env HOSTGAUGE_STANDIN=inherited)

# Fewer rounds under the emulator (see soak_native).
if(run_target)
    set(jvm_soak_rounds 60)
else()
    set(jvm_soak_rounds 250)
endif()
hostgauge_jvm_test(soak ${suite}
    BEFORE ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
    OPTIONS -Xms64m -Xmx64m -XX:+AlwaysPreTouch -Dhostgauge.soak.rounds=${jvm_soak_rounds})
# Every tag of the JVM tests runs, and every run has its tag.
hostgauge_check_tags(${CMAKE_CURRENT_SOURCE_DIR}/java ${java_out}/tests.jar)
