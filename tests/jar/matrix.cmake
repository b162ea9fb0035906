# The JVM matrix (label jvm-matrix): Debian's JVMs of other releases, each in a minimal root of
# its release with that release's glibc, ps and free (tests/scripts/make-root, cached under
# build/roots/debian-<suite> and made again only when the suite or the package list changes).
# On each JVM: the JVM tests on the native of its width, the jar's own tests, the jar alone with
# the fixture listings, java -jar, and on 8 and 11 the security manager with docs/loader.md's grant.
# Alone: ctest --preset jar-tests -L jvm-matrix
set(matrix_roots
    # suite | packages
    "bullseye|openjdk-11-jre-headless openjdk-11-jre-headless:i386 procps"
    "trixie|openjdk-21-jre-headless openjdk-21-jre-headless:i386 openjdk-25-jre-headless openjdk-25-jre-headless:i386 procps"
    "sid|openjdk-8-jre-headless openjdk-8-jre-headless:i386 openjdk-26-jre-headless openjdk-27-jre-headless openjdk-27-jre-headless:i386 openjdk-28-jre-headless openjdk-28-jre-headless:i386 procps")
set(matrix_jvms
    # suite | feature release | JVM's folder in /usr/lib/jvm | the jar's name for its width
    "bullseye|11|java-11-openjdk-amd64|x86_64" "bullseye|11|java-11-openjdk-i386|x86"
    "trixie|21|java-21-openjdk-amd64|x86_64" "trixie|21|java-21-openjdk-i386|x86"
    "trixie|25|java-25-openjdk-amd64|x86_64" "trixie|25|java-25-openjdk-i386|x86"
    "sid|8|java-8-openjdk-amd64|x86_64" "sid|8|java-8-openjdk-i386|x86"
    "sid|26|java-26-openjdk-amd64|x86_64"
    "sid|27|java-27-openjdk-amd64|x86_64" "sid|27|java-27-openjdk-i386|x86"
    "sid|28|java-28-openjdk-amd64|x86_64" "sid|28|java-28-openjdk-i386|x86")
set(matrix_tests)
foreach(entry ${matrix_roots})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 suite)
    list(GET entry 1 packages)
    string(REPLACE " " ";" packages "${packages}")
    set(root_${suite} ${HOSTGAUGE_ROOTS}/debian-${suite})
    # Some 30-60 s each from the mirror; kept between runs of one clone.
    add_test(NAME matrix_root_${suite}
        COMMAND ${scripts}/time-limit 900 ${scripts}/make-root ${root_${suite}} ${suite} amd64,i386 ${packages})
    set_tests_properties(matrix_root_${suite} PROPERTIES FIXTURES_SETUP matrix_${suite} TIMEOUT 900)
    list(APPEND matrix_tests matrix_root_${suite})
endforeach()
# The JVM tests as the linux-x64 preset builds them (its classes, tests and variants), run on the
# native of the JVM's width from build/dist.
set(jvm_tests ${CMAKE_SOURCE_DIR}/build/linux-x64/java)
set(nofork ${CMAKE_SOURCE_DIR}/build/linux-x64/tests/nofork)
# Debian 12's JUnit console carries a report listener built for Java 11, which Java 8 cannot even
# load: Java 8 runs a copy without it.
set(junit_java8 ${CMAKE_CURRENT_BINARY_DIR}/junit-java8.jar)
add_custom_command(OUTPUT ${junit_java8}
    COMMAND ${scripts}/junit-without-report-listener ${HOSTGAUGE_JUNIT} ${junit_java8} ${HOSTGAUGE_JAR_TOOL}
    DEPENDS ${scripts}/junit-without-report-listener
    VERBATIM)
add_custom_target(matrix_junit_java8 ALL DEPENDS ${junit_java8})
foreach(entry ${matrix_jvms})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 suite)
    list(GET entry 1 feature)
    list(GET entry 2 folder)
    list(GET entry 3 arch)
    set(name matrix_${suite}_java${feature}_${arch})
    set(root ${root_${suite}})
    set(native ${dist}/linux-${arch})
    set(common NAME_PREFIX ${name}_ LIMIT 180 JVM /usr/lib/jvm/${folder}/bin/java
        REQUIRES ${root}/usr ${native}/libhostgauge.so)
    if(feature LESS 11)
        list(APPEND common JUNIT ${junit_java8} LAUNCHER_JNI_CALL)
    endif()
    if(feature GREATER_EQUAL 24)
        list(APPEND common NO_WARNINGS OPTIONS --enable-native-access=ALL-UNNAMED)
    endif()
    set(in_root ${scripts}/in-root ${root})
    set(jvm_suite ${common} CLASSES ${jvm_tests}/classes:${jvm_tests}/tests.jar SCAN ${jvm_tests}/tests.jar
        REQUIRES ${jvm_tests}/tests.jar
        PROPERTIES -Djava.library.path=${native} -Dhostgauge.test.library=${native}/libhostgauge.so
                   -Dhostgauge.variants=${jvm_tests}/variants)
    set(jar_tests ${common} ${jar_suite})
    # With the release's own ps and free, with the fixtures over them, with no process possible.
    hostgauge_jvm_test(contract ${jvm_suite} BEFORE ${in_root} --)
    hostgauge_jvm_test(fixtures ${jvm_suite}
        BEFORE ${in_root} ${HOSTGAUGE_SAMPLE_BINDS} -- env LANG=C LC_ALL=C
        PROPERTIES -Dhostgauge.language=en)
    hostgauge_jvm_test(no_process ${jvm_suite} REQUIRES ${nofork}
        BEFORE ${scripts}/expect-output "Non riesco a fare la fork" -- ${in_root} --launcher ${nofork} --)
    # The jar's own tests, and the jar alone with the fixtures, leaving no file.
    hostgauge_jvm_test(loader ${jar_tests} BEFORE ${in_root} --)
    hostgauge_jvm_test(alone ${jar_tests}
        BEFORE ${scripts}/leaves-no-file ${work}/${name}-alone -- ${in_root} ${HOSTGAUGE_SAMPLE_BINDS} --
        PROPERTIES -Djava.io.tmpdir=${work}/${name}-alone)
    foreach(tag contract fixtures no_process loader alone)
        set_tests_properties(${name}_${tag} PROPERTIES FIXTURES_REQUIRED matrix_${suite})
        list(APPEND matrix_tests ${name}_${tag})
    endforeach()
    # java -jar, whose memory total must be the machine's (one kernel).
    hostgauge_add_test(${name}_cli 180 ${scripts}/check-cli-in-root ${root} /usr/lib/jvm/${folder} ${jar})
    set_tests_properties(${name}_cli PROPERTIES FIXTURES_REQUIRED matrix_${suite})
    list(APPEND matrix_tests ${name}_cli)
    # The security manager, which the JDK removes after 17; docs/loader.md's grant, through the
    # release's own JVM.
    if(feature LESS 17)
        set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/matrix/${name}-java)
        file(WRITE ${wrapper} "#!/bin/sh\nexec ${scripts}/in-root ${root_${suite}} -- /usr/lib/jvm/${folder}/bin/java \"$@\"\n")
        file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
        hostgauge_add_test(${name}_security_manager 180
            ${scripts}/check-security-manager ${wrapper} ${jar} ${no_permissions} ${work}/matrix-sm-${name})
        set_tests_properties(${name}_security_manager PROPERTIES FIXTURES_REQUIRED matrix_${suite})
        list(APPEND matrix_tests ${name}_security_manager)
    endif()
endforeach()
set_tests_properties(${matrix_tests} PROPERTIES LABELS jvm-matrix SKIP_RETURN_CODE 77)
