# Every JUnit suite on a JVM is registered here, so that each runs the same way: under a time limit,
# with -Xcheck:jni, through tests/scripts/jvm-checked (which fails a run on any JNI misuse that
# the check reports), and skipped with status 77 where the machine cannot run it. A suite's cases
# are selected by their JUnit tag, which is also the test's name: NAME_PREFIX + TAG + SUFFIX. JUnit
# fails a run that selects no test (--fail-if-no-tests in HOSTGAUGE_JUNIT_OPTIONS).
#
# hostgauge_jvm_test(TAG
#     NAME_PREFIX prefix      the suite's: jvm_, jar_, matrix_<release>_java<N>_<arch>_
#     CLASSES class-path      the code under test and the suite's jar of tests
#     SCAN tests-jar          where JUnit looks for the tagged cases: a jar, since a 32-bit JVM
#                             under qemu on a 64-bit kernel cannot list folders on ext4 (EOVERFLOW
#                             from the 64-bit directory offsets)
#     [PROPERTIES -D...]      the suite's own system properties
#     LIMIT seconds
#     JVM command...          the JVM, under the emulator or in another root where it runs there
#     [SUFFIX suffix]         one of several runs of the same cases (a platform, a locale)
#     [BEFORE command...]     what the JVM runs inside: namespaces, prepared folders, variables
#     [OPTIONS -X... -D...]   this run's own options
#     [JUNIT console-jar]     another build of JUnit's console launcher than the machine's
#     [REQUIRES file...]      skipped when one is missing (another preset's build)
#     [NO_WARNINGS]           any WARNING fails, as JDK 24 and later print for native access
#     [LAUNCHER_JNI_CALL])    Java 8's launcher's own unchecked JNI call is let through
# A keyword may come again (in a suite's list and in a call): the values add up.
include(${CMAKE_CURRENT_LIST_DIR}/time-limit.cmake)
function(hostgauge_jvm_test tag)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_WARNINGS;LAUNCHER_JNI_CALL"
        "NAME_PREFIX;SUFFIX;LIMIT;CLASSES;SCAN;JUNIT"
        "JVM;BEFORE;PROPERTIES;OPTIONS;REQUIRES")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_LIMIT OR NOT arg_JVM OR NOT arg_CLASSES OR NOT arg_SCAN)
        message(FATAL_ERROR "hostgauge_jvm_test(${tag}): ${arg_UNPARSED_ARGUMENTS}")
    endif()
    set(checks)
    if(arg_NO_WARNINGS)
        list(APPEND checks --no-warnings)
    endif()
    if(arg_LAUNCHER_JNI_CALL)
        list(APPEND checks --launcher-jni-call)
    endif()
    foreach(file ${arg_REQUIRES})
        list(APPEND checks --requires ${file})
    endforeach()
    set(junit ${HOSTGAUGE_JUNIT})
    if(arg_JUNIT)
        set(junit ${arg_JUNIT})
    endif()
    set(name ${arg_NAME_PREFIX}${tag}${arg_SUFFIX})
    hostgauge_add_test(${name} ${arg_LIMIT}
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/jvm-checked ${checks} --
        ${arg_BEFORE} ${arg_JVM} -Xcheck:jni ${arg_PROPERTIES} ${arg_OPTIONS}
        -jar ${junit} ${HOSTGAUGE_JUNIT_OPTIONS} --include-tag ${tag} -cp ${arg_CLASSES} --scan-classpath ${arg_SCAN})
    # A JVM keeps more than one processor busy (its compilers and collector; under qemu, the
    # emulator's forks): two of CTest's slots, so that the tests around it do not starve it.
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS 2)
    set_property(GLOBAL APPEND PROPERTY "HOSTGAUGE_JVM_TAGS ${arg_SCAN}" ${tag})
endfunction()

# Fails the configuration, naming the tag, where a JUnit tag of the sources under FOLDER is run by
# no hostgauge_jvm_test that scans SCAN (their jar), so that its cases would never run, or where
# such a test selects a tag that none of them has (JUnit would fail that run too, but only when it
# runs). Called once every suite of those sources is registered.
function(hostgauge_check_tags folder scan)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.java)
    set(tags)
    foreach(source ${sources})
        file(STRINGS ${source} lines REGEX "@Tag\\(\"[^\"]+\"\\)")
        foreach(line ${lines})
            string(REGEX MATCHALL "@Tag\\(\"[^\"]+\"\\)" found "${line}")
            foreach(t ${found})
                string(REGEX REPLACE "@Tag\\(\"([^\"]+)\"\\)" "\\1" t "${t}")
                list(APPEND tags ${t})
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES tags)
    get_property(registered GLOBAL PROPERTY "HOSTGAUGE_JVM_TAGS ${scan}")
    foreach(t ${tags})
        if(NOT t IN_LIST registered)
            message(FATAL_ERROR "JUnit tag \"${t}\" in ${folder} is run by no hostgauge_jvm_test")
        endif()
    endforeach()
    foreach(t ${registered})
        if(NOT t IN_LIST tags)
            message(FATAL_ERROR "hostgauge_jvm_test(${t}) selects a tag that no test in ${folder} has")
        endif()
    endforeach()
endfunction()
