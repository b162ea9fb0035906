# Assembles the jar (run by java/jar.cmake with cmake -P). Reproducible: entries in sorted order,
# every timestamp the commit's (packaging/source-date-epoch), no build path inside.
include(${CMAKE_CURRENT_LIST_DIR}/dated-jar.cmake)
hostgauge_require(assemble-jar JAR_TOOL VERSION SOURCE_DIR CLASSES STAGE DIST JAR NATIVES)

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
hostgauge_dated_jar(${JAR} ${STAGE} --manifest ${STAGE}.manifest)

get_filename_component(jar_name ${JAR} NAME)
file(SHA256 ${JAR} sum)
list(PREPEND sums "${sum}  ${jar_name}")
list(JOIN sums "\n" text)
file(WRITE ${DIST}/SHA256SUMS "${text}\n")
message(STATUS "${JAR}, entries dated ${date}")
