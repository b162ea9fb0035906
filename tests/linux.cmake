# Tests of libhostgauge.so: plain C++ first, then the fixed program paths, then a real JVM of the
# target. Under an emulator (tests/emulator.cmake: qemu-user for the platforms with a qemu name in
# the table) CTest and test discovery put it before the test programs; commands that start a test
# program through a script name it themselves.
include(GoogleTest)
set(run_target ${CMAKE_CROSSCOMPILING_EMULATOR})
# Under the emulator every child is a fork of the whole emulator, some twenty times the cost of
# a native spawn: the soaks run fewer rounds there. x86 and x86-64 run the full volume.
# Time limits, a few times the longest run measured (natively 1-7 s for a soak or a JVM suite;
# under qemu 7-12 s for a soak and 20-40 s for a JVM suite), in seconds of a processor's fair
# share (tests/scripts/time-limit). A soak's threads keep more than one processor busy: CTest
# counts it as two (PROCESSORS), as a JVM. (More would starve it: CTest starts whatever fits in
# the slots that are free, so a test that needs many waits until the queue has run dry.)
set(quick_limit 30)
set(soak_limit 60)
# GoogleTest's cases run under CTest's timeout alone: the quick limit's backstop.
hostgauge_backstop(case_timeout ${quick_limit})
if(run_target)
    set(soak_emulated --emulated)
    set(soak_rounds 100)
    set(jvm_limit 150)
else()
    set(soak_rounds 500)
    set(jvm_limit 60)
endif()

include(${CMAKE_CURRENT_SOURCE_DIR}/settings.cmake)
# The headers that suites share: what a host must find as it left it, fixtures mounted over programs.
add_library(hostgauge_test_support INTERFACE)
target_include_directories(hostgauge_test_support INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/support)

if(NOT HOSTGAUGE_SANITIZE)
    add_test(NAME linux_library_form
        COMMAND ${HOSTGAUGE_TEST_SCRIPTS}/check-linux-library $<TARGET_FILE:hostgauge> ${HOSTGAUGE_ARCH}
                ${target_floor})
endif()

add_executable(unit_tests
    unit/line_reader_test.cpp unit/handlers_test.cpp unit/capture_test.cpp)
target_link_libraries(unit_tests PRIVATE
    hostgauge_capture hostgauge_spawn hostgauge_parsers hostgauge_test_support GTest::gtest_main)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${case_timeout} ${HOSTGAUGE_EMULATED_LABEL})

# The ways a child is made when posix_spawn fails, with a posix_spawn of the test's own.
add_executable(spawn_fallbacks_test unit/spawn_fallbacks_test.cpp)
target_link_libraries(spawn_fallbacks_test PRIVATE
    hostgauge_capture hostgauge_spawn hostgauge_parsers hostgauge_test_support GTest::gtest_main
    ${CMAKE_DL_LIBS})
gtest_discover_tests(spawn_fallbacks_test DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${case_timeout} ${HOSTGAUGE_EMULATED_LABEL})

# The entry points with scripted probes and a JNI environment of the tests' own.
add_executable(bridge_tests bridge/bridge_test.cpp)
target_link_libraries(bridge_tests PRIVATE hostgauge_bridge GTest::gtest_main)
target_link_libraries(bridge_tests PRIVATE hostgauge_jni)
gtest_discover_tests(bridge_tests DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT ${case_timeout} ${HOSTGAUGE_EMULATED_LABEL})

# A distribution's build runs these alone, at build time (debian/rules): the rest needs JVMs,
# fixtures mounted in namespaces and emulators that a build daemon does not have.
option(HOSTGAUGE_UNIT_TESTS_ONLY "Register the plain C++ tests alone" OFF)
if(HOSTGAUGE_UNIT_TESTS_ONLY)
    return()
endif()

# Launcher that makes every process creation fail (threads still start), and the stand-in for ps,
# free and procinfo that reports what it inherited and saw.
include(${CMAKE_CURRENT_SOURCE_DIR}/tools/tools.cmake)
hostgauge_native_tool(nofork)
hostgauge_native_tool(standin)

# The probes at their fixed paths, with fixture programs mounted over /bin/ps and /usr/bin/free.
add_executable(probe_paths_test paths/probe_paths_test.cpp)
target_link_libraries(probe_paths_test PRIVATE hostgauge hostgauge_test_support GTest::gtest_main)
hostgauge_add_test(probe_paths ${quick_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${run_target} $<TARGET_FILE:probe_paths_test>)
set_tests_properties(probe_paths PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "HOSTGAUGE_FIXTURES=${HOSTGAUGE_FIXTURES};HOSTGAUGE_STANDIN_PROGRAM=${standin}")

# The console diagnostics, from a native host whose output is a pipe, a file or a terminal.
add_executable(diag_host diagnostics/diag_host.cpp)
target_link_libraries(diag_host PRIVATE hostgauge)
# The test starts the host with exec; under an emulator a small script starts it in the emulator.
if(run_target)
    string(REPLACE ";" " " emulator "${run_target}")
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/diag_host_run
        CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:diag_host> \"$@\"\n"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                         WORLD_READ WORLD_EXECUTE)
    set(diag_host_command ${CMAKE_CURRENT_BINARY_DIR}/diag_host_run)
else()
    set(diag_host_command $<TARGET_FILE:diag_host>)
endif()
add_executable(diagnostics_test diagnostics/diagnostics_test.cpp)
target_link_libraries(diagnostics_test PRIVATE hostgauge_test_support GTest::gtest_main)
hostgauge_add_test(diagnostics ${quick_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${run_target} $<TARGET_FILE:diagnostics_test>)
set_tests_properties(diagnostics PROPERTIES SKIP_RETURN_CODE 77 ENVIRONMENT
    "HOSTGAUGE_FIXTURES=${HOSTGAUGE_FIXTURES};HOSTGAUGE_DIAG_HOST=${diag_host_command};HOSTGAUGE_STANDIN_PROGRAM=${standin}")

# A host with its own getCpuState, getMemState and posix_spawn. Not in the sanitizer build, which
# links the library statically into the host.
if(NOT HOSTGAUGE_SANITIZE)
    add_executable(interposing_host binding/interposing_host.cpp)
    target_link_libraries(interposing_host PRIVATE
        hostgauge hostgauge_jni hostgauge_test_support ${CMAKE_DL_LIBS})
    target_include_directories(interposing_host PRIVATE bridge)
    set_target_properties(interposing_host PROPERTIES ENABLE_EXPORTS ON)
    hostgauge_add_test(interposing_host ${quick_limit}
        ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
                ${run_target} $<TARGET_FILE:interposing_host>)
    set_tests_properties(interposing_host PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Many threads, many calls: every reading right, nothing left behind.
add_executable(soak_host soak/soak_host.cpp)
target_link_libraries(soak_host PRIVATE hostgauge hostgauge_test_support)
hostgauge_add_test(soak_native ${soak_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} -- ${run_target} $<TARGET_FILE:soak_host> 16 ${soak_rounds} ${soak_emulated})
hostgauge_add_test(soak_signal_storm ${soak_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
            ${run_target} $<TARGET_FILE:soak_host> 8 100 --signal-storm ${soak_emulated})
hostgauge_add_test(soak_sigchld_ignored ${soak_limit}
    ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
            ${run_target} $<TARGET_FILE:soak_host> 8 100 --ignore-sigchld ${soak_emulated})
# valgrind runs the machine's own code only: not under an emulator.
find_program(HOSTGAUGE_VALGRIND valgrind)
if(HOSTGAUGE_VALGRIND AND NOT HOSTGAUGE_SANITIZE AND NOT run_target)
    hostgauge_add_test(soak_valgrind ${soak_limit}
        ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
                ${HOSTGAUGE_VALGRIND} --error-exitcode=1 --leak-check=full
                --errors-for-leak-kinds=definite,indirect -q $<TARGET_FILE:soak_host> 4 25)
    set_tests_properties(soak_valgrind PROPERTIES SKIP_RETURN_CODE 77)
endif()
set_tests_properties(soak_native soak_signal_storm soak_sigchld_ignored PROPERTIES
    SKIP_RETURN_CODE 77 PROCESSORS 2)

# The probes and diagnostics when no process can be created.
add_executable(no_process_test nofork/no_process_test.cpp)
target_link_libraries(no_process_test PRIVATE hostgauge hostgauge_test_support GTest::gtest_main)
hostgauge_add_test(no_process ${quick_limit} ${nofork} ${run_target} $<TARGET_FILE:no_process_test>)
# Every creation refused with EPERM, as some sandboxes do, or ENOMEM: still "no child", with the
# message (the fork path, which these send the spawn's error to, is refused the same).
hostgauge_add_test(no_process_eperm ${quick_limit}
    ${nofork} --all-eperm ${run_target} $<TARGET_FILE:no_process_test>)
hostgauge_add_test(no_process_enomem ${quick_limit}
    ${nofork} --all-enomem ${run_target} $<TARGET_FILE:no_process_test>)
# LeakSanitizer stops the world with a clone of its own, which the launcher refuses.
set_tests_properties(no_process no_process_eperm no_process_enomem PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# posix_spawn's clones refused with EPERM, a plain fork allowed: the readings come through it.
add_executable(refused_spawn_test nofork/refused_spawn_test.cpp)
target_link_libraries(refused_spawn_test PRIVATE hostgauge hostgauge_test_support GTest::gtest_main)
# Under an emulator clone3 refused would refuse the emulator's own threads: the vfork case only.
set(refused_modes vfork-eperm)
if(NOT run_target)
    list(APPEND refused_modes clone3-eperm)
endif()
foreach(mode ${refused_modes})
    hostgauge_add_test(refused_spawn_${mode} ${quick_limit}
        ${HOSTGAUGE_TEST_SCRIPTS}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
                ${nofork} --${mode} ${run_target} $<TARGET_FILE:refused_spawn_test>)
    set_tests_properties(refused_spawn_${mode} PROPERTIES SKIP_RETURN_CODE 77
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# poll and ppoll refused with EPERM: the deadline holds and the wait naps. Natively only: under
# an emulator the filter would meet the emulator's own calls.
if(NOT run_target)
    add_executable(refused_poll_test nofork/refused_poll_test.cpp)
    target_link_libraries(refused_poll_test PRIVATE
        hostgauge_capture hostgauge_spawn hostgauge_parsers hostgauge_test_support GTest::gtest_main)
    hostgauge_add_test(refused_poll ${quick_limit}
        ${nofork} --poll-eperm $<TARGET_FILE:refused_poll_test>)
    set_tests_properties(refused_poll PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

if(HOSTGAUGE_SANITIZE)
    include(fuzz/fuzz.cmake)
else()
    include(jvm.cmake)
endif()
