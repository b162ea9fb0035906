# The jar as its users take it: an application module linked by jlink, an OSGi bundle, a Maven
# and a Gradle project, signed files, a shaded jar.
get_filename_component(jdk_bin ${jvm_x86_64} DIRECTORY)
# The README's whole program, compiled and run as it says.
hostgauge_add_test(readme_example ${limit} ${scripts}/check-readme-example ${jdk_bin} ${jar}
    ${work}/readme-example)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
# java -jar where free alone fails: the memory failure values and the failed reading's status.
hostgauge_add_test(cli_free_fails ${limit} ${scripts}/check-cli-failures ${jdk_bin} ${jar})
set_tests_properties(cli_free_fails PROPERTIES SKIP_RETURN_CODE 77)
# An application module that requires hostgauge, linked by jlink into a runtime of its own.
hostgauge_add_test(jar_jlink ${limit} ${scripts}/check-jlink ${jdk_bin} ${jar} ${work}/jlink)
# The jar as an OSGi bundle in Debian's Felix and Equinox, each as it comes, imported by a second
# bundle that takes a reading.
hostgauge_add_test(jar_osgi ${limit} ${scripts}/check-osgi ${jdk_bin} ${jar} ${CMAKE_SOURCE_DIR} ${work}/osgi)
set_tests_properties(jar_osgi PROPERTIES SKIP_RETURN_CODE 77)
# A project that declares the dependency, built by Debian's Maven with its own plugins and no
# network, resolves the artifact from build/dist/maven (checksums checked) and takes a reading.
hostgauge_add_test(maven_consumer 120
    ${scripts}/maven-consumer ${CMAKE_SOURCE_DIR} ${HOSTGAUGE_MAVEN_REPO} ${HOSTGAUGE_VERSION}
    ${CMAKE_CURRENT_BINARY_DIR}/maven-consumer)
# The same with Debian's Gradle.
hostgauge_add_test(gradle_consumer 120
    ${scripts}/check-gradle ${CMAKE_SOURCE_DIR} ${HOSTGAUGE_MAVEN_REPO} ${HOSTGAUGE_VERSION}
    ${CMAKE_CURRENT_BINARY_DIR}/gradle-consumer)
set_tests_properties(gradle_consumer PROPERTIES SKIP_RETURN_CODE 77)
# Signed Maven files with a throwaway key, and the pom with a publisher's details.
hostgauge_add_test(maven_signed 120
    ${scripts}/check-signed-maven ${CMAKE_SOURCE_DIR} ${jar} ${HOSTGAUGE_VERSION} ${jdk_bin}
    ${CMAKE_CURRENT_BINARY_DIR}/maven-signed)
set_tests_properties(maven_signed PROPERTIES SKIP_RETURN_CODE 77)
# The same program with hostgauge shaded into its jar and relocated (maven-shade-plugin).
hostgauge_add_test(maven_shaded 120
    ${scripts}/maven-consumer ${CMAKE_SOURCE_DIR} ${HOSTGAUGE_MAVEN_REPO} ${HOSTGAUGE_VERSION}
    ${CMAKE_CURRENT_BINARY_DIR}/maven-shaded shaded)
# The consumer in a fresh root of Debian 12 and of unstable (Maven 3.8 and 3.9) with only the
# packages that the README names for Maven with no network (read from its apt-get line), the
# settings and plugin versions it gives, and no network at all.
file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "\napt-get install --no-install-recommends ([^\n]* maven [^\n]*)\n")
    message(FATAL_ERROR "README.md names no packages for Maven with no network")
endif()
string(REPLACE " " ";" maven_packages "${CMAKE_MATCH_1}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)
foreach(suite bookworm sid)
    set(maven_root ${HOSTGAUGE_ROOTS}/debian-${suite}-maven)
    add_test(NAME maven_root_${suite} COMMAND ${scripts}/time-limit 900 ${scripts}/make-root ${maven_root}
        ${suite} amd64 ${maven_packages})
    set_tests_properties(maven_root_${suite} PROPERTIES FIXTURES_SETUP maven_root_${suite} TIMEOUT 930
        SKIP_RETURN_CODE 77)
    hostgauge_add_test(maven_consumer_${suite} 120 ${scripts}/without-network ${scripts}/in-root ${maven_root} --
        ${scripts}/maven-consumer ${CMAKE_SOURCE_DIR} ${HOSTGAUGE_MAVEN_REPO} ${HOSTGAUGE_VERSION}
        ${CMAKE_CURRENT_BINARY_DIR}/maven-consumer-${suite})
    set_tests_properties(maven_consumer_${suite} PROPERTIES SKIP_RETURN_CODE 77
        FIXTURES_REQUIRED maven_root_${suite})
endforeach()
