# Tests of hostgauge.dll, run under wine in a prefix of the build tree's own (tests/emulator.cmake).

# The test program, the library and the stand-in pdh.dll side by side, as an application ships.
set(wine_dir ${CMAKE_CURRENT_BINARY_DIR}/wine)
add_executable(dll_test windows/dll_test.cpp)
target_include_directories(dll_test PRIVATE bridge)
target_link_libraries(dll_test PRIVATE hostgauge_jni)
target_link_libraries(dll_test PRIVATE GTest::gtest_main)
target_link_options(dll_test PRIVATE -static)
set_target_properties(dll_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${wine_dir})
# The copy depends on the library file itself, so a rebuilt library is copied again even when the
# test program is not relinked.
add_custom_command(OUTPUT ${wine_dir}/hostgauge.dll
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hostgauge> ${wine_dir}/hostgauge.dll
    DEPENDS hostgauge $<TARGET_FILE:hostgauge>
    VERBATIM)
add_custom_target(dll_test_library ALL DEPENDS ${wine_dir}/hostgauge.dll)
add_dependencies(dll_test dll_test_library)

add_library(pdh_standin SHARED windows/pdh_standin.cpp)
set_target_properties(pdh_standin PROPERTIES PREFIX "" OUTPUT_NAME pdh RUNTIME_OUTPUT_DIRECTORY ${wine_dir})
target_link_options(pdh_standin PRIVATE -static -Wl,--kill-at)
add_dependencies(dll_test pdh_standin)

# Time limits a few times the longest run measured: 15 s to make a prefix, 12 s for a suite.
hostgauge_add_test(wine_prefix 90
    ${HOSTGAUGE_TEST_SCRIPTS}/wine-run ${wine_prefix} ${HOSTGAUGE_ARCH} --init)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)

# The wine suites test the library as built, not an earlier copy.
add_test(NAME dll_copy_is_current
    COMMAND ${CMAKE_COMMAND} -E compare_files $<TARGET_FILE:hostgauge> ${wine_dir}/hostgauge.dll)
add_test(NAME dll_form
    COMMAND ${HOSTGAUGE_TEST_SCRIPTS}/check-windows-dll $<TARGET_FILE:hostgauge> ${HOSTGAUGE_ARCH})

hostgauge_add_test(dll_with_standin_pdh 60
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:dll_test> --gtest_filter=Standin.*)
hostgauge_add_test(dll_with_wine_pdh 60
    ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:dll_test> --gtest_filter=Wine.*)
set_tests_properties(dll_with_standin_pdh PROPERTIES ENVIRONMENT "WINEDLLOVERRIDES=pdh=n")
set_tests_properties(dll_with_wine_pdh PROPERTIES ENVIRONMENT "WINEDLLOVERRIDES=pdh=b")
set_tests_properties(dll_with_standin_pdh dll_with_wine_pdh PROPERTIES
    FIXTURES_REQUIRED wine WORKING_DIRECTORY ${wine_dir})
