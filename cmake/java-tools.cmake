# The Java tools that the build and the tests share, each found once: javac with the flags every
# class of the project is compiled with (Java 8 class files), the jar tool, and JUnit's console
# launcher with the options every JVM test runs it with.
find_program(HOSTGAUGE_JAVAC javac NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(HOSTGAUGE_JAR_TOOL jar NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The flags, Java 8 class files first, in cmake/javac-flags, which the scripts that compile read too.
file(READ ${CMAKE_CURRENT_LIST_DIR}/javac-flags flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/javac-flags)
set(HOSTGAUGE_JAVAC_COMMAND ${HOSTGAUGE_JAVAC} ${flags})
# Without the release, for the module's class, which is Java 9's.
list(REMOVE_AT flags 0 1)
set(HOSTGAUGE_JAVAC_FLAGS ${flags})
if(BUILD_TESTING)
    find_file(HOSTGAUGE_JUNIT junit-platform-console-standalone.jar PATHS /usr/share/java
        NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(HOSTGAUGE_JUNIT_OPTIONS --disable-banner --disable-ansi-colors --details=tree
        --fail-if-no-tests)
endif()
