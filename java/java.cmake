# The Java classes (the reference class, its loader and the reading printer), compiled for Java 8
# and later.
include(${CMAKE_SOURCE_DIR}/cmake/java-tools.cmake)
set(HOSTGAUGE_JAVA_OUT ${CMAKE_BINARY_DIR}/java)
file(GLOB_RECURSE reference_sources ${CMAKE_SOURCE_DIR}/java/src/*.java)
# hostgauge/loader/Platforms.java is made from java/Platforms.java.in with the loader's list of
# bundled platforms, the jar folders of the platform table, wrapped at 100 columns as the sources
# are: the same text, and so the same class, as written by hand.
include(${CMAKE_SOURCE_DIR}/cmake/platforms.cmake)
hostgauge_platforms(presets)
set(bundled_lines)
set(line "           ")
foreach(preset ${presets})
    hostgauge_platform(${preset})
    string(LENGTH "${line} \"${platform_folder}\"," width)
    if(width GREATER 100)
        string(APPEND bundled_lines "${line}\n")
        set(line "           ")
    endif()
    string(APPEND line " \"${platform_folder}\",")
endforeach()
string(REGEX REPLACE ",$" "" line "${line}")
set(HOSTGAUGE_BUNDLED "${bundled_lines}${line}")
set(HOSTGAUGE_GENERATED_JAVA ${CMAKE_BINARY_DIR}/java-generated)
configure_file(${CMAKE_SOURCE_DIR}/java/Platforms.java.in
    ${HOSTGAUGE_GENERATED_JAVA}/hostgauge/loader/Platforms.java @ONLY)
list(APPEND reference_sources ${HOSTGAUGE_GENERATED_JAVA}/hostgauge/loader/Platforms.java)
add_custom_command(OUTPUT ${HOSTGAUGE_JAVA_OUT}/classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${HOSTGAUGE_JAVA_OUT}/classes
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -d ${HOSTGAUGE_JAVA_OUT}/classes
            ${reference_sources}
    # An explicit module for Java 9 and later (jlink takes no automatic one), where Java 8 does
    # not look: a multi-release jar's versions/9.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${HOSTGAUGE_JAVA_OUT}/module
    COMMAND ${HOSTGAUGE_JAVAC} --release 9 -encoding UTF-8 -Xlint:-options -d ${HOSTGAUGE_JAVA_OUT}/module
            ${CMAKE_SOURCE_DIR}/java/module/module-info.java ${reference_sources}
    COMMAND ${CMAKE_COMMAND} -E copy ${HOSTGAUGE_JAVA_OUT}/module/module-info.class
            ${HOSTGAUGE_JAVA_OUT}/classes/META-INF/versions/9/module-info.class
    COMMAND ${CMAKE_COMMAND} -E touch ${HOSTGAUGE_JAVA_OUT}/classes.stamp
    DEPENDS ${reference_sources} ${CMAKE_SOURCE_DIR}/java/module/module-info.java
    COMMENT "Compiling the Java classes"
    VERBATIM)
add_custom_target(java_classes ALL DEPENDS ${HOSTGAUGE_JAVA_OUT}/classes.stamp)
