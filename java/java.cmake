# The Java classes (the reference class, its loader and the reading printer), compiled for Java 8
# and later.
include(${CMAKE_SOURCE_DIR}/cmake/java-tools.cmake)
set(java_out ${CMAKE_BINARY_DIR}/java)
file(GLOB_RECURSE reference_sources ${CMAKE_SOURCE_DIR}/java/src/*.java)
# hostgauge/loader/Platforms.java is made from its Platforms.java.in with the loader's list of
# bundled platforms, the jar folders of what the jar packs (hostgauge_bundled), wrapped at 100
# columns as the sources are, and the other names of each machine (cmake/machines.txt).
include(${CMAKE_SOURCE_DIR}/cmake/platforms.cmake)
hostgauge_bundled(presets)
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
# The os.arch names of each machine of the table that has other names than its own.
set(HOSTGAUGE_ARCH_CASES)
set(machines)
hostgauge_platforms(rows)
foreach(preset ${rows})
    hostgauge_platform(${preset})
    list(APPEND machines ${platform_arch})
endforeach()
list(REMOVE_DUPLICATES machines)
foreach(machine ${machines})
    hostgauge_machine_names(names ${machine})
    list(LENGTH names count)
    if(count GREATER 1)
        foreach(name ${names})
            string(APPEND HOSTGAUGE_ARCH_CASES "            case \"${name}\":\n")
        endforeach()
        string(APPEND HOSTGAUGE_ARCH_CASES "                return \"${machine}\";\n")
    endif()
endforeach()
string(REGEX REPLACE "\n$" "" HOSTGAUGE_ARCH_CASES "${HOSTGAUGE_ARCH_CASES}")
set(generated ${CMAKE_BINARY_DIR}/java-generated)
configure_file(${CMAKE_SOURCE_DIR}/java/src/hostgauge/loader/Platforms.java.in
    ${generated}/hostgauge/loader/Platforms.java @ONLY)
list(APPEND reference_sources ${generated}/hostgauge/loader/Platforms.java)
add_custom_command(OUTPUT ${java_out}/classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${java_out}/classes
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -d ${java_out}/classes
            ${reference_sources}
    # An explicit module for Java 9 and later (jlink takes no automatic one), where Java 8 does
    # not look: a multi-release jar's versions/9.
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${java_out}/module
    COMMAND ${HOSTGAUGE_JAVAC} --release 9 ${HOSTGAUGE_JAVAC_FLAGS} -d ${java_out}/module
            ${CMAKE_SOURCE_DIR}/java/module/module-info.java ${reference_sources}
    COMMAND ${CMAKE_COMMAND} -E copy ${java_out}/module/module-info.class
            ${java_out}/classes/META-INF/versions/9/module-info.class
    COMMAND ${CMAKE_COMMAND} -E touch ${java_out}/classes.stamp
    DEPENDS ${reference_sources} ${CMAKE_SOURCE_DIR}/java/module/module-info.java
    COMMENT "Compiling the Java classes"
    VERBATIM)
add_custom_target(java_classes ALL DEPENDS ${java_out}/classes.stamp)
# Where the classes are, for the jar and the JVM tests: the folder holds classes/, and the
# sources that the build makes lie in generated.
set_target_properties(java_classes PROPERTIES
    HOSTGAUGE_FOLDER ${java_out} HOSTGAUGE_GENERATED ${generated})
