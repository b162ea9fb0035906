# Benchmarks, run by hand with bench/run.
add_executable(bare_run ${CMAKE_SOURCE_DIR}/bench/bare_run.c)
set_target_properties(bare_run PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
set(bench_out ${CMAKE_BINARY_DIR}/bench/classes)
get_target_property(java_out java_classes HOSTGAUGE_FOLDER)
add_custom_command(OUTPUT ${bench_out}/ReadingCost.class
    COMMAND ${HOSTGAUGE_JAVAC_COMMAND} -cp ${java_out}/classes -d ${bench_out}
            ${CMAKE_SOURCE_DIR}/bench/ReadingCost.java
    DEPENDS ${CMAKE_SOURCE_DIR}/bench/ReadingCost.java ${java_out}/classes.stamp
    VERBATIM)
add_custom_target(bench_classes ALL DEPENDS ${bench_out}/ReadingCost.class)
add_dependencies(bench_classes java_classes)
