# The Java tools that the build and the tests share, each found once: javac with the flags every
# class of the project is compiled with (Java 8 class files), the jar tool, and JUnit's console
# launcher with the options every JVM test runs it with.
find_program(HOSTGAUGE_JAVAC javac NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(HOSTGAUGE_JAR_TOOL jar NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(HOSTGAUGE_JAVAC_FLAGS -encoding UTF-8 -Xlint:-options)
set(HOSTGAUGE_JAVAC_COMMAND ${HOSTGAUGE_JAVAC} --release 8 ${HOSTGAUGE_JAVAC_FLAGS})
if(BUILD_TESTING)
    find_file(HOSTGAUGE_JUNIT junit-platform-console-standalone.jar PATHS /usr/share/java
        NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(HOSTGAUGE_JUNIT_OPTIONS --disable-banner --disable-ansi-colors --details=tree
        --fail-if-no-tests)
endif()
