# hostgauge-<version>.jar in build/dist, from the Java classes and the natives that the package
# presets built, with SHA256SUMS beside it. With BUILD_TESTING the jar is not built here
# (scripts/package makes it) but tested (tests/jar): only where it lies is set.
set(HOSTGAUGE_DIST ${CMAKE_SOURCE_DIR}/build/dist CACHE PATH "Where the jar and its Maven repository go")
# A distribution that ships the natives in packages of their own builds the jar without them.
option(HOSTGAUGE_JAR_NATIVES "Carry every platform's native in the jar" ON)
set(HOSTGAUGE_JAR_PLATFORMS "" CACHE STRING "The presets whose natives the jar carries, if not all")
set(HOSTGAUGE_JAR_FILE ${HOSTGAUGE_DIST}/hostgauge-${HOSTGAUGE_VERSION}.jar)
# The Maven coordinates, group and artifact, and the repository that holds them.
set(HOSTGAUGE_MAVEN_GROUP org.hostgauge)
set(HOSTGAUGE_MAVEN_ARTIFACT hostgauge)
set(HOSTGAUGE_MAVEN_REPO ${HOSTGAUGE_DIST}/maven)

if(BUILD_TESTING)
    return()
endif()

include(java/java.cmake)
get_target_property(java_out java_classes HOSTGAUGE_FOLDER)
get_target_property(generated java_classes HOSTGAUGE_GENERATED)
find_program(HOSTGAUGE_JAVADOC javadoc NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# Each platform's folder in the jar and the package build that makes its native, from the
# platform table.
include(${CMAKE_SOURCE_DIR}/cmake/platforms.cmake)
set(native_args)
hostgauge_bundled(presets)
foreach(preset ${presets})
    hostgauge_platform(${preset})
    list(APPEND native_args
        ${platform_folder}=${CMAKE_SOURCE_DIR}/build/package/${preset}/${platform_library})
endforeach()

# Assembled on every build: the entries are dated by the commit, which make cannot see change.
add_custom_target(jar ALL
    COMMAND ${CMAKE_COMMAND}
            -DJAR_TOOL=${HOSTGAUGE_JAR_TOOL} -DVERSION=${HOSTGAUGE_VERSION}
            -DGROUP=${HOSTGAUGE_MAVEN_GROUP} -DARTIFACT=${HOSTGAUGE_MAVEN_ARTIFACT}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DCLASSES=${java_out}/classes
            -DSTAGE=${CMAKE_BINARY_DIR}/stage -DDIST=${HOSTGAUGE_DIST} -DJAR=${HOSTGAUGE_JAR_FILE}
            "-DNATIVES=${native_args}"
            -P ${CMAKE_SOURCE_DIR}/java/assemble-jar.cmake
    COMMAND ${CMAKE_COMMAND}
            -DJAR_TOOL=${HOSTGAUGE_JAR_TOOL} -DJAVADOC=${HOSTGAUGE_JAVADOC}
            -DVERSION=${HOSTGAUGE_VERSION} -DGROUP=${HOSTGAUGE_MAVEN_GROUP}
            -DARTIFACT=${HOSTGAUGE_MAVEN_ARTIFACT} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -DGENERATED=${generated}
            -DJAR=${HOSTGAUGE_JAR_FILE} -DSTAGE=${CMAKE_BINARY_DIR}/maven-stage
            -DREPO=${HOSTGAUGE_MAVEN_REPO} -DJAR_NATIVES=${HOSTGAUGE_JAR_NATIVES}
            -P ${CMAKE_SOURCE_DIR}/java/maven-repo.cmake
    BYPRODUCTS ${HOSTGAUGE_JAR_FILE} ${HOSTGAUGE_DIST}/SHA256SUMS
    COMMENT "Assembling ${HOSTGAUGE_JAR_FILE}"
    VERBATIM)
add_dependencies(jar java_classes)
