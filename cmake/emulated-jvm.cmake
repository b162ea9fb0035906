# Where the JVM of an emulated target is: in the multiarch install, or in the root of the target's
# own that scripts/setup made where that install was refused (tests/scripts/emulate then takes
# the target's libraries from that root too).
function(hostgauge_emulated_jvm out arch debian_arch)
    get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../build/roots/${arch} ABSOLUTE)
    set(jvm /usr/lib/jvm/java-17-openjdk-${debian_arch}/bin/java)
    if(EXISTS ${root}/.complete)
        set(jvm ${root}${jvm})
    endif()
    set(${out} ${jvm} PARENT_SCOPE)
endfunction()
