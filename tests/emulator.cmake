# Every test program of a target that this machine cannot run itself starts through one launcher,
# chosen here for Linux and Windows alike: CTest, GoogleTest's discovery and the test scripts all
# take it from CMAKE_CROSSCOMPILING_EMULATOR. For a Linux machine with a qemu name in the platform
# table, tests/scripts/emulate (qemu-user with its environment and the target's libraries); for
# Windows, tests/scripts/wine-run in a wine prefix of the build tree's own.
if(WIN32)
    set(wine_prefix ${CMAKE_BINARY_DIR}/wineprefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTGAUGE_TEST_SCRIPTS}/wine-run ${wine_prefix} ${HOSTGAUGE_ARCH})
else()
    if(NOT target_qemu STREQUAL "-")
        set(CMAKE_CROSSCOMPILING_EMULATOR ${HOSTGAUGE_TEST_SCRIPTS}/emulate ${target_emulator})
    endif()
endif()
