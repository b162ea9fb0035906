# Reads cmake/platforms.txt, whose columns it alone knows by number here (scripts/platforms for
# the scripts). hostgauge_platforms(VAR) sets VAR to the presets in order;
# hostgauge_platform(PRESET [PREFIX]) sets, from that preset's row, these variables (with PREFIX
# in place of "platform_": the build's own row is read as target_*, which no loop over the rows
# overwrites):
#   platform_folder      the jar folder (linux-x86_64), platform_arch its machine part (x86_64)
#   platform_library     the library's file name on that system (libhostgauge.so, hostgauge.dll)
#   platform_debian      the Debian architecture, platform_triplet the multiarch (or MinGW) triplet
#   platform_qemu        qemu's name for the machine, platform_emulator the launcher's arguments
#                        (tests/scripts/emulate): the column as it stands (arch@release where
#                        qemu comes from another release's root) and the Debian architecture,
#                        whose root (build/roots/<debian>) holds the target's libraries if any
#   platform_dlsym       the first dlsym version, platform_floor the highest glibc version the
#                        library may import (2.17, or the machine's first glibc where that is later)
#   platform_prefix      the compilers' prefix (i686-linux-gnu; the triplet for a native g++),
#                        platform_processor its machine part, platform_tools the release whose
#                        root holds the compiler ("-": the machine's own), platform_cross ON for
#                        any compiler but the machine's own g++
#   platform_jvm_release the tests' JVM's feature release ("-": cmake/jdk.txt's JDK of the
#                        machine's release; its root's release is scripts/setup's to know)
#   platform_deb         the release whose root builds the Debian package ("-": the machine)
#   platform_named       the machine as the pom's description names it
# "-" where a column does not apply.
include_guard(GLOBAL)
# The roots that scripts/setup and the tests make: other releases' tools (tools-<release>), the
# emulated targets' libraries and JVMs (<debian>), the tests' Debian userlands (debian-<suite>).
# In the cache: seen in every directory, whichever included this file first.
get_filename_component(roots ${CMAKE_CURRENT_LIST_DIR}/../build/roots ABSOLUTE)
set(HOSTGAUGE_ROOTS ${roots} CACHE INTERNAL "the roots' folder")

function(hostgauge_platform_rows out)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/platforms.txt rows REGEX "^[a-z]")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/platforms.txt)
    set(${out} "${rows}" PARENT_SCOPE)
endfunction()

function(hostgauge_platforms var)
    hostgauge_platform_rows(rows)
    set(presets)
    foreach(row ${rows})
        string(REGEX MATCH "^[^ \t]+" preset "${row}")
        list(APPEND presets ${preset})
    endforeach()
    set(${var} ${presets} PARENT_SCOPE)
endfunction()

# The presets whose natives the jar carries, and so the loader's list of bundled platforms: every
# row, or none where the jar is built without natives (HOSTGAUGE_JAR_NATIVES OFF: Debian's), or
# those that HOSTGAUGE_JAR_PLATFORMS names (scripts/demo's jar, for the two JVMs it runs).
function(hostgauge_bundled var)
    set(presets)
    if(HOSTGAUGE_JAR_PLATFORMS)
        set(presets ${HOSTGAUGE_JAR_PLATFORMS})
    elseif(NOT DEFINED HOSTGAUGE_JAR_NATIVES OR HOSTGAUGE_JAR_NATIVES)
        hostgauge_platforms(presets)
    endif()
    set(${var} ${presets} PARENT_SCOPE)
endfunction()

# The names of a machine as JVMs and OSGi frameworks give them (cmake/machines.txt): its own first.
function(hostgauge_machine_names out machine)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machines.txt rows REGEX "^[a-z]")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/machines.txt)
    set(names ${machine})
    foreach(row ${rows})
        string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
        list(GET fields 0 name)
        if(name STREQUAL machine)
            set(names ${fields})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# "name@release" into its two parts; "-" as the release when there is none.
macro(hostgauge_platform_split value name release)
    if("${value}" MATCHES "^([^@]*)@(.*)$")
        set(${name} ${CMAKE_MATCH_1})
        set(${release} ${CMAKE_MATCH_2})
    else()
        set(${name} ${value})
        set(${release} -)
    endif()
endmacro()

function(hostgauge_platform preset)
    set(out platform_)
    if(ARGC GREATER 1)
        set(out ${ARGV1})
    endif()
    hostgauge_platform_rows(rows)
    foreach(row ${rows})
        string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
        list(GET fields 0 name)
        if(NOT name STREQUAL preset)
            continue()
        endif()
        list(GET fields 1 folder)
        list(GET fields 2 debian)
        list(GET fields 3 triplet)
        list(GET fields 4 emulator)
        list(GET fields 5 dlsym)
        list(GET fields 7 compiler)
        list(GET fields 8 jvm)
        list(GET fields 9 deb)
        list(SUBLIST fields 10 -1 named)
        list(JOIN named " " named)

        string(REGEX REPLACE "^[^-]*-" "" arch ${folder})
        set(library libhostgauge.so)
        if(folder MATCHES "^windows-")
            set(library hostgauge.dll)
        endif()
        hostgauge_platform_split(${emulator} qemu qemu_release)
        set(emulator ${emulator} ${debian})
        set(floor 2.17)
        string(REPLACE "GLIBC_" "" first "${dlsym}")
        if(first VERSION_GREATER floor)
            set(floor ${first})
        endif()
        if(dlsym STREQUAL "-")
            set(floor -)
        endif()
        hostgauge_platform_split(${compiler} package tools)
        set(cross ON)
        if(package STREQUAL "g++")
            set(cross OFF)
        endif()
        string(REGEX REPLACE "^g\\+\\+-?" "" prefix "${package}")
        if(prefix STREQUAL "" OR folder MATCHES "^windows-")
            set(prefix ${triplet})
        endif()
        string(REGEX REPLACE "-.*" "" processor ${prefix})
        hostgauge_platform_split(${jvm} jvm_release jvm_root_release)

        foreach(column folder arch library debian triplet qemu emulator dlsym floor prefix
                       processor tools cross jvm_release deb named)
            set(${out}${column} ${${column}} PARENT_SCOPE)
        endforeach()
        return()
    endforeach()
    message(FATAL_ERROR "cmake/platforms.txt has no row for '${preset}' (HOSTGAUGE_PLATFORM)")
endfunction()

# The JDK's home for a Debian architecture (cmake/jdk.txt), and the java of a Linux platform: in
# the multiarch install, or, for an emulated platform whose install was refused or whose JVM comes
# from another release, in the root of its own that scripts/setup made (tests/scripts/emulate then
# takes the libraries from there too).
function(hostgauge_jdk out debian_arch)
    file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/jdk.txt prefix REGEX "^/")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/jdk.txt)
    set(${out} ${prefix}-${debian_arch} PARENT_SCOPE)
endfunction()
function(hostgauge_jvm out preset)
    hostgauge_platform(${preset})
    hostgauge_jdk(jdk ${platform_debian})
    set(jvm ${jdk}/bin/java)
    if(NOT platform_jvm_release STREQUAL "-")
        set(jvm /usr/lib/jvm/java-${platform_jvm_release}-openjdk-${platform_debian}/bin/java)
    endif()
    set(root ${HOSTGAUGE_ROOTS}/${platform_debian})
    if(NOT platform_qemu STREQUAL "-" AND EXISTS ${root}/.complete)
        set(jvm ${root}${jvm})
    endif()
    set(${out} ${jvm} PARENT_SCOPE)
endfunction()

# Every row has its five presets in CMakePresets.json (which scripts/presets writes from the
# rows), and every preset that names a platform names a row: a row added without running the
# script, or one removed, fails the configuring by name. A tree without the file (a packaging of
# the sources that leaves it out) has nothing to check.
function(hostgauge_check_presets file)
    if(NOT EXISTS ${file})
        return()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} json)
    hostgauge_platforms(rows)
    set(fix "run scripts/presets")
    foreach(kind configurePresets buildPresets testPresets)
        set(${kind})
        string(JSON count LENGTH "${json}" ${kind})
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON name GET "${json}" ${kind} ${i} name)
            list(APPEND ${kind} ${name})
            if(kind STREQUAL "configurePresets")
                string(JSON platform ERROR_VARIABLE none
                    GET "${json}" ${kind} ${i} cacheVariables HOSTGAUGE_PLATFORM)
                if(NOT none AND NOT platform IN_LIST rows)
                    message(FATAL_ERROR "CMakePresets.json: preset ${name} is for ${platform}, "
                        "which cmake/platforms.txt has no row for: ${fix}")
                endif()
            endif()
        endforeach()
    endforeach()
    foreach(row ${rows})
        foreach(wanted configurePresets:${row} configurePresets:${row}-package buildPresets:${row}
                buildPresets:${row}-package testPresets:${row})
            string(REPLACE ":" ";" wanted ${wanted})
            list(GET wanted 0 kind)
            list(GET wanted 1 name)
            if(NOT name IN_LIST ${kind})
                message(FATAL_ERROR "cmake/platforms.txt: the row ${row} has no ${kind} entry "
                    "${name} in CMakePresets.json: ${fix}")
            endif()
        endforeach()
    endforeach()
endfunction()
