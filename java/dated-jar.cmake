# Shared by the cmake -P scripts that write jars: the check of their variables, the commit's date
# (see packaging/source-date-epoch) and a jar of a folder's files in sorted order dated by it.
macro(hostgauge_require script)
    foreach(v ${ARGN})
        if(NOT DEFINED ${v})
            message(FATAL_ERROR "${script}: ${v} is not set")
        endif()
    endforeach()
endmacro()

execute_process(COMMAND ${SOURCE_DIR}/packaging/source-date-epoch ${SOURCE_DIR}
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot date the jar")  # the script said why
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)  # from SOURCE_DATE_EPOCH

# Writes `jar` from every file under `folder`; further arguments go to the jar tool (a manifest).
function(hostgauge_dated_jar jar folder)
    file(GLOB_RECURSE entries RELATIVE ${folder} ${folder}/*)
    list(SORT entries)
    set(args)
    foreach(entry ${entries})
        list(APPEND args -C ${folder} ${entry})
    endforeach()
    file(REMOVE ${jar})
    execute_process(COMMAND ${JAR_TOOL} --create --file ${jar} ${ARGN} --date ${date} ${args}
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot write ${jar}")
    endif()
endfunction()
