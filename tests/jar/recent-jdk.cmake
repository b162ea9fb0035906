# JDK 24 and later warn about native access unless it is granted: java -jar prints no warning, nor
# does the jar's class path with the README's flag, and the jar's own tests pass there too. The
# newest such JDK in /usr/lib/jvm (a plain Debian 12 has none: the tests say so and are skipped).
set(recent_java)
file(GLOB releases /usr/lib/jvm/*/release)
foreach(release ${releases})
    file(STRINGS ${release} line REGEX "^JAVA_VERSION=")
    if(line MATCHES "^JAVA_VERSION=\"([0-9]+)" AND CMAKE_MATCH_1 GREATER_EQUAL 24
       AND (NOT recent_feature OR CMAKE_MATCH_1 GREATER recent_feature))
        set(recent_feature ${CMAKE_MATCH_1})
        get_filename_component(home ${release} DIRECTORY)
        set(recent_java ${home}/bin/java)
    endif()
endforeach()
set(recent_tests jar_recent_jdk jar_loader_recent_jdk jar_alone_recent_jdk jar_denied_native_access
    jar_denied_native_access_module jar_jlink_recent_jdk)
if(recent_java)
    hostgauge_add_test(jar_recent_jdk 60 ${scripts}/check-recent-jdk ${recent_java} ${jar})
    set(suite NAME_PREFIX jar_ ${jar_suite} JVM ${recent_java} NO_WARNINGS)
    hostgauge_jvm_test(loader ${suite} SUFFIX _recent_jdk LIMIT ${loader_limit}
        OPTIONS --enable-native-access=ALL-UNNAMED)
    hostgauge_jvm_test(alone ${suite} SUFFIX _recent_jdk LIMIT ${limit}
        BEFORE ${scripts}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
               ${scripts}/leaves-no-file ${work}/alone-recent --
        OPTIONS --enable-native-access=ALL-UNNAMED -Djava.io.tmpdir=${work}/alone-recent)
    # Told to deny native access to code not granted it: one attempt each, with a hint.
    hostgauge_jvm_test(denied_native_access ${suite} LIMIT ${limit}
        OPTIONS --illegal-native-access=deny)
    get_filename_component(recent_bin ${recent_java} DIRECTORY)
    hostgauge_add_test(jar_jlink_recent_jdk ${limit}
        ${scripts}/check-jlink ${recent_bin} ${jar} ${work}/jlink-recent)
    # On the module path the hint names the module.
    hostgauge_add_test(jar_denied_native_access_module ${limit}
        ${scripts}/check-module-denied ${recent_java} ${jar})
else()
    foreach(test ${recent_tests})
        add_test(NAME ${test} COMMAND ${scripts}/skipped "no JDK 24 or later in /usr/lib/jvm")
    endforeach()
endif()
set_tests_properties(${recent_tests} PROPERTIES SKIP_RETURN_CODE 77)
