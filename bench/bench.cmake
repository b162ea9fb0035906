# Benchmarks, run by hand with bench/run.
add_executable(bare_run ${CMAKE_SOURCE_DIR}/bench/bare_run.c)
set_target_properties(bare_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
set(bench_out ${CMAKE_BINARY_DIR}/bench/classes)
add_custom_command(OUTPUT ${bench_out}/ReadingCost.class
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -cp ${HOSTGAUGE_JAVA_OUT}/classes -d ${bench_out}
            ${CMAKE_SOURCE_DIR}/bench/ReadingCost.java
    DEPENDS ${CMAKE_SOURCE_DIR}/bench/ReadingCost.java ${HOSTGAUGE_JAVA_OUT}/classes.stamp
    VERBATIM)
add_custom_target(bench_classes ALL DEPENDS ${bench_out}/ReadingCost.class)
add_dependencies(bench_classes java_classes)
