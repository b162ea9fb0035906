# A test that starts processes, a JVM, an emulator or wine, and so can hang: it runs under a time
# limit of a few times its measured duration, so that a hang fails within a minute or two and
# names the processes it was waiting on. The limit is in seconds of a processor's fair share
# (tests/scripts/time-limit), which a loaded machine gives more slowly: CTest's own timeout, only the
# backstop, leaves room for a machine loaded four times over.
# Usage: hostgauge_add_test(NAME SECONDS COMMAND...)
function(hostgauge_add_test name seconds)
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scripts/time-limit ${seconds} ${ARGN})
    hostgauge_backstop(backstop ${seconds})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${backstop})
endfunction()

# The wall seconds after which CTest kills a test whose limit is SECONDS of a fair share.
function(hostgauge_backstop out seconds)
    math(EXPR backstop "${seconds} * 4 + 30")
    set(${out} ${backstop} PARENT_SCOPE)
endfunction()
