# The reference Java class and the demo, compiled for Java 8 and later.
find_program(HOSTGAUGE_JAVAC javac NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(HOSTGAUGE_JAVA_OUT ${CMAKE_BINARY_DIR}/java)
set(HOSTGAUGE_JAVAC_COMMAND ${HOSTGAUGE_JAVAC} --release 8 -encoding UTF-8 -Xlint:-options)
file(GLOB reference_sources ${CMAKE_SOURCE_DIR}/java/src/Vellaroska/*.java)
file(GLOB demo_sources ${CMAKE_SOURCE_DIR}/java/demo/*.java)
add_custom_command(OUTPUT ${HOSTGAUGE_JAVA_OUT}/classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${HOSTGAUGE_JAVA_OUT}/classes
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -d ${HOSTGAUGE_JAVA_OUT}/classes
            ${reference_sources} ${demo_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${HOSTGAUGE_JAVA_OUT}/classes.stamp
    DEPENDS ${reference_sources} ${demo_sources}
    COMMENT "Compiling the reference class and the demo"
    VERBATIM)
add_custom_target(java_classes ALL DEPENDS ${HOSTGAUGE_JAVA_OUT}/classes.stamp)
