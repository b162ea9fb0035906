# Small programs of the tests built for the machine itself, whatever the target: under an emulator
# the system calls a launcher refuses are the emulator's own, and an emulated host's child is a
# native program. Sets ${name} to the program's path; further arguments are the compiler's.
function(hostgauge_native_tool name)
    set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(OUTPUT ${program}
        COMMAND cc -O2 -Wall -o ${program} ${CMAKE_SOURCE_DIR}/tests/tools/${name}.c ${ARGN}
        DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/${name}.c
        VERBATIM)
    add_custom_target(${name} ALL DEPENDS ${program})
    set(${name} ${program} PARENT_SCOPE)
endfunction()
