# The Debian packages: lintian, their contents, and as root both natives installed side by side
# in a Debian 12 root of the tests' own (made once, some 30-60 s from the mirror, and kept).
set(debian_root ${HOSTGAUGE_ROOTS}/debian-bookworm-packages)
add_test(NAME debian_root COMMAND ${scripts}/time-limit 900 ${scripts}/make-root ${debian_root}
    bookworm amd64,i386 openjdk-17-jre-headless openjdk-17-jre-headless:i386 procps)
set_tests_properties(debian_root PROPERTIES FIXTURES_SETUP debian_root TIMEOUT 930
    SKIP_RETURN_CODE 77)
hostgauge_add_test(debian_packages 600
    ${scripts}/check-debian-packages ${dist}/debian ${PROJECT_VERSION} ${CMAKE_SOURCE_DIR}
    ${debian_root} ${CMAKE_CURRENT_BINARY_DIR}/debian-check)
# Debian's runner on debian/tests, in a throwaway copy of that root.
hostgauge_add_test(debian_autopkgtest 600
    ${scripts}/check-autopkgtest ${dist}/debian ${debian_root} ${CMAKE_CURRENT_BINARY_DIR}/autopkgtest)
# One at a time in the root they share: the package check installs into it.
set_tests_properties(debian_packages debian_autopkgtest PROPERTIES SKIP_RETURN_CODE 77
    FIXTURES_REQUIRED debian_root RESOURCE_LOCK debian-bookworm-packages)
