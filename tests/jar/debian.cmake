# The Debian packages: lintian, their contents, and as root both natives installed side by side
# in a Debian 12 root of the tests' own (made once, some 30-60 s from the mirror, and kept).
set(debian_root ${HOSTGAUGE_ROOTS}/debian-bookworm-packages)
add_test(NAME debian_root COMMAND ${scripts}/time-limit 900 ${scripts}/make-root ${debian_root}
    bookworm amd64,i386 openjdk-17-jre-headless openjdk-17-jre-headless:i386 procps)
set_tests_properties(debian_root PROPERTIES FIXTURES_SETUP debian_root TIMEOUT 930
    SKIP_RETURN_CODE 77)
hostgauge_add_test(debian_packages 600
    ${scripts}/check-debian-packages ${dist}/debian ${HOSTGAUGE_VERSION} ${CMAKE_SOURCE_DIR}
    ${debian_root} ${CMAKE_CURRENT_BINARY_DIR}/debian-check)
# Debian's runner on debian/tests, in a throwaway copy of that root.
hostgauge_add_test(debian_autopkgtest_bookworm 600
    ${scripts}/check-autopkgtest ${dist}/debian ${debian_root} ${CMAKE_CURRENT_BINARY_DIR}/autopkgtest-bookworm)
# One at a time in the root they share: the package check installs into it.
set_tests_properties(debian_packages debian_autopkgtest_bookworm PROPERTIES SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED debian_root RESOURCE_LOCK debian-bookworm-packages)
# The jar in a pod as Kubernetes makes one, in that root (read-only, and so locked with the
# checks that install into it): refused in an emptyDir, read through the extracted native.
hostgauge_add_test(jar_pod 120 ${scripts}/check-pod ${debian_root} ${jar})
set_tests_properties(jar_pod PROPERTIES SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED debian_root RESOURCE_LOCK debian-bookworm-packages)
# And on Debian 13 and unstable (their JVMs, their Maven), in a throwaway copy of a root that the
# other tests make anyway: the JVM matrix's Debian 13 root, and unstable's Maven root, which holds
# what debian/tests/control asks for but the packages themselves.
foreach(entry trixie|${HOSTGAUGE_ROOTS}/debian-trixie|matrix_trixie sid|${HOSTGAUGE_ROOTS}/debian-sid-maven|maven_root_sid)
    string(REPLACE "|" ";" entry ${entry})
    list(GET entry 0 suite)
    list(GET entry 1 root)
    list(GET entry 2 fixture)
    hostgauge_add_test(debian_autopkgtest_${suite} 600
        ${scripts}/check-autopkgtest ${dist}/debian ${root} ${CMAKE_CURRENT_BINARY_DIR}/autopkgtest-${suite})
    set_tests_properties(debian_autopkgtest_${suite} PROPERTIES SKIP_RETURN_CODE 77
        FIXTURES_REQUIRED ${fixture})
endforeach()

# The native packages that an amd64 root of another release builds (the platform table's deb
# column): that release's lintian, and that architecture's JVM loading the package's native from
# where it installs it.
hostgauge_platforms(presets)
foreach(preset ${presets})
    hostgauge_platform(${preset})
    if(platform_deb STREQUAL "-")
        continue()
    endif()
    hostgauge_jvm(java ${preset})
    list(GET platform_emulator 0 launcher)
    hostgauge_add_test(debian_native_${platform_debian} 300
        ${scripts}/check-debian-native ${dist}/debian ${CMAKE_SOURCE_DIR} ${platform_debian} ${launcher}
        ${java} ${CMAKE_CURRENT_BINARY_DIR}/debian-native-${platform_debian})
    set_tests_properties(debian_native_${platform_debian} PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS 2)
endforeach()

# The source package as Debian's build daemons take it, in a buildd root of each release with
# the build dependencies of debian/control alone (packaging/build-depends), built with its tests
# as a user with no network (check-clean-build): in a user's locale on Debian 12 and 13, as the
# build daemons do (C.UTF-8) on unstable.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/packaging/build-depends
    OUTPUT_VARIABLE build_depends OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" build_depends "${build_depends}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/debian/control)
foreach(entry bookworm|en_US.UTF-8 trixie|de_DE.UTF-8 sid|C.UTF-8)
    string(REPLACE "|" ";" entry ${entry})
    list(GET entry 0 suite)
    list(GET entry 1 locale)
    set(root ${HOSTGAUGE_ROOTS}/debian-${suite}-buildd)
    add_test(NAME buildd_root_${suite}
        COMMAND ${scripts}/time-limit 900 ${scripts}/make-root --buildd ${root} ${suite} amd64 ${build_depends})
    set_tests_properties(buildd_root_${suite} PROPERTIES FIXTURES_SETUP buildd_${suite} TIMEOUT 930
        SKIP_RETURN_CODE 77)
    hostgauge_add_test(debian_clean_build_${suite} 600 ${scripts}/check-clean-build ${dist}/debian ${root} ${locale})
    set_tests_properties(debian_clean_build_${suite} PROPERTIES SKIP_RETURN_CODE 77 PROCESSORS 2
        FIXTURES_REQUIRED buildd_${suite} RESOURCE_LOCK debian-${suite}-buildd)
endforeach()

# CONTRIBUTING's cross recipe, as written, in a clean Debian 12 root (build-essential alone).
set(cross_root ${HOSTGAUGE_ROOTS}/debian-bookworm-clean)
add_test(NAME cross_recipe_root
    COMMAND ${scripts}/time-limit 900 ${scripts}/make-root --buildd ${cross_root} bookworm amd64 ca-certificates)
set_tests_properties(cross_recipe_root PROPERTIES FIXTURES_SETUP cross_recipe_root TIMEOUT 930 SKIP_RETURN_CODE 77)
hostgauge_add_test(cross_recipe 600 ${scripts}/check-cross-recipe ${CMAKE_SOURCE_DIR} ${cross_root} ${dist}/debian
    ${CMAKE_CURRENT_BINARY_DIR}/cross-recipe)
set_tests_properties(cross_recipe PROPERTIES SKIP_RETURN_CODE 77 FIXTURES_REQUIRED cross_recipe_root)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CONTRIBUTING.md)
