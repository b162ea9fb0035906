# Assembles the jar (run by java/jar.cmake with cmake -P). Reproducible: entries in sorted order,
# every timestamp the commit's (SOURCE_DATE_EPOCH when set), no build path inside.
foreach(v JAR_TOOL VERSION SOURCE_DIR CLASSES STAGE DIST JAR NATIVES)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "assemble-jar: ${v} is not set")
    endif()
endforeach()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C ${SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR epoch STREQUAL "")
        set(epoch 315532800)  # no commit to date it by: 1980-01-01, the earliest a zip can hold
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
string(TIMESTAMP date "%Y-%m-%dT%H:%M:%SZ" UTC)  # from SOURCE_DATE_EPOCH

file(REMOVE_RECURSE ${STAGE})
file(COPY ${CLASSES}/ DESTINATION ${STAGE})
file(COPY ${SOURCE_DIR}/LICENSE DESTINATION ${STAGE}/META-INF)
file(MAKE_DIRECTORY ${DIST})
set(sums)
foreach(native ${NATIVES})
    string(REGEX REPLACE "=.*" "" platform "${native}")
    string(REGEX REPLACE "^[^=]*=" "" path "${native}")
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "assemble-jar: ${path} is missing; scripts/package builds it")
    endif()
    get_filename_component(name ${path} NAME)
    file(COPY ${path} DESTINATION ${STAGE}/hostgauge/loader/${platform})
    file(COPY ${path} DESTINATION ${DIST}/${platform})
    file(SHA256 ${path} sum)
    list(APPEND sums "${sum}  ${platform}/${name}")
endforeach()

file(WRITE ${STAGE}.manifest
    "Implementation-Title: hostgauge\n"
    "Implementation-Version: ${VERSION}\n"
    "Automatic-Module-Name: hostgauge\n"
    "Bundle-License: Apache-2.0\n"
    "Enable-Native-Access: ALL-UNNAMED\n"
    "Main-Class: hostgauge.Readings\n")
file(GLOB_RECURSE entries RELATIVE ${STAGE} ${STAGE}/*)
list(SORT entries)
set(args)
foreach(entry ${entries})
    list(APPEND args -C ${STAGE} ${entry})
endforeach()
file(REMOVE ${JAR})
execute_process(COMMAND ${JAR_TOOL} --create --file ${JAR} --manifest ${STAGE}.manifest
        --date ${date} ${args}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "assemble-jar: jar failed")
endif()

get_filename_component(jar_name ${JAR} NAME)
file(SHA256 ${JAR} sum)
list(PREPEND sums "${sum}  ${jar_name}")
list(JOIN sums "\n" text)
file(WRITE ${DIST}/SHA256SUMS "${text}\n")
message(STATUS "${JAR}, entries dated ${date}")
