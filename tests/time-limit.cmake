# A test that starts processes, a JVM, an emulator or wine, and so can hang: it runs under a time
# limit of a few times its measured duration, so that a hang fails within a minute or two and
# names the processes it was waiting on. CTest's own timeout is only the backstop.
# Usage: hostgauge_add_test(NAME SECONDS COMMAND...)
function(hostgauge_add_test name seconds)
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/time-limit ${seconds} ${ARGN})
    math(EXPR backstop "${seconds} + 30")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${backstop})
endfunction()
