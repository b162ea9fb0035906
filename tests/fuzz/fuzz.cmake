# libFuzzer targets, each run for a bounded time from the seed corpus checked in beside them.
set(HOSTGAUGE_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs in the tests")
foreach(target line_reader cpu_line mem_line)
    add_executable(fuzz_${target} fuzz/fuzz_${target}.cpp)
    target_link_libraries(fuzz_${target} PRIVATE hostgauge_parsers)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${target})
    file(MAKE_DIRECTORY ${corpus})
    # New inputs go to the build tree's corpus; the seeds stay as they are. libFuzzer stops
    # itself after the given time; twice that is a hang.
    math(EXPR fuzz_limit "2 * ${HOSTGAUGE_FUZZ_SECONDS} + 30")
    hostgauge_add_test(fuzz_${target} ${fuzz_limit}
        $<TARGET_FILE:fuzz_${target}> -max_total_time=${HOSTGAUGE_FUZZ_SECONDS} -print_final_stats=1
                -max_len=4096 ${corpus} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${target})
endforeach()
