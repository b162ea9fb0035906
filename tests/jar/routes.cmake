# The loader's routes and folders: the jar's own tests on the machine's JVM, the jar alone on
# every JVM, each route with the folders and properties it needs, and what other users and killed
# JVMs can do to its folders.
# The normalisation table, the leftovers, two class loaders and eight JVMs at once.
# It starts some sixty JVMs of its own (the folder choice, sharing, the command line): more time.
set(loader_limit 240)
set(suite NAME_PREFIX jar_ ${jar_suite})
hostgauge_jvm_test(loader ${suite} LIMIT ${loader_limit} JVM ${jvm_x86_64}
    PROPERTIES -Dhostgauge.launchers=${launchers})
# The folder policy against Windows paths and owners, on an in-memory file system.
hostgauge_jvm_test(windows_folders NAME_PREFIX jar_ CLASSES ${jar}:${tests_jar}:${jimfs} SCAN ${tests_jar}
    LIMIT ${limit} JVM ${jvm_x86_64})

# The jar alone on the class path of each JVM: its own native, the same readings as the plain
# library, and no file left in the temporary folder after exit. The folders are on the build
# tree's file system, which the 32-bit ARM JVM cannot list (see tests_jar): the loader must not
# need to.
foreach(arch ${arches})
    set(arch_limit ${limit})
    if(arch IN_LIST emulated)
        set(arch_limit ${emulated_limit})
    endif()
    hostgauge_jvm_test(alone ${suite} SUFFIX _${arch} LIMIT ${arch_limit} JVM ${jvm_${arch}}
        BEFORE ${scripts}/in-mount-namespace ${HOSTGAUGE_SAMPLE_BINDS} --
               ${scripts}/leaves-no-file ${work}/alone-${arch} --
        OPTIONS -Djava.io.tmpdir=${work}/alone-${arch})
    if(arch IN_LIST emulated)
        set_tests_properties(jar_alone_${arch} PROPERTIES LABELS emulated)
    endif()
endforeach()

# JVMs that are pid 1 of their own pid namespace, killed or stopped the moment they created their
# copy: what later starts keep and remove (copies in the user's folder and fresh folders).
hostgauge_native_tool(signal-on-create)
hostgauge_native_tool(nofork)
hostgauge_add_test(jar_killed_copies 120
    ${scripts}/check-killed-copies ${signal-on-create} ${jvm_x86_64} ${jar} ${work}/killed)
# Another user sharing the named folder, planting and racing: never his code, nothing of his removed.
hostgauge_add_test(jar_adversary 300 ${scripts}/check-adversary ${jvm_x86_64} ${jar})
# Another user's FUSE mounts on the way to a folder, over the user's own names and never
# answering; every fixed name taken; umasks without the owner's bits; noexec folders of odd names;
# the overflow uid.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HOSTGAUGE_FUSE REQUIRED IMPORTED_TARGET fuse3)
hostgauge_native_tool(foreign-fs ${HOSTGAUGE_FUSE_CFLAGS} ${HOSTGAUGE_FUSE_LDFLAGS})
hostgauge_add_test(jar_foreign_mounts 300
    ${scripts}/check-foreign-mounts ${foreign-fs} ${jvm_x86_64} ${jar}:${tests_jar})
set_tests_properties(jar_foreign_mounts PROPERTIES SKIP_RETURN_CODE 77)
# A user namespace without the host's root: the error names the routes that need no folder.
hostgauge_add_test(jar_rootless_namespace ${limit}
    ${scripts}/check-rootless-namespace ${jvm_x86_64} ${jar}:${tests_jar})
set_tests_properties(jar_killed_copies jar_adversary jar_rootless_namespace PROPERTIES SKIP_RETURN_CODE 77)

# Cleaning a folder that this JVM cannot list (an I/O error in the middle of the listing)
# is no error.
hostgauge_jvm_test(clean_unlistable_folder ${suite} LIMIT ${emulated_limit} JVM ${jvm_arm}
    OPTIONS -Dhostgauge.unlistable=${work}/unlistable)
set_tests_properties(jar_clean_unlistable_folder PROPERTIES LABELS emulated)

# The routes on the machine's own JVM, each with the folders and properties it needs.
set(suite ${suite} LIMIT ${limit} JVM ${jvm_x86_64})
# The command line where no process can be made: no reading, and a status that says so.
hostgauge_jvm_test(cli_no_reading ${suite} BEFORE ${nofork})
hostgauge_jvm_test(forced_library ${suite}
    OPTIONS -Dhostgauge.library=${own_native}/libhostgauge.so)
hostgauge_jvm_test(forced_library_missing ${suite}
    OPTIONS -Dhostgauge.library=${work}/absent/libhostgauge.so -Djava.library.path=${own_native})
hostgauge_jvm_test(forced_library_not_a_library ${suite}
    OPTIONS -Dhostgauge.library=${CMAKE_SOURCE_DIR}/LICENSE)
hostgauge_jvm_test(unknown_arch ${suite} OPTIONS -Dos.arch=sparcv9)
hostgauge_jvm_test(unknown_arch_library_path ${suite}
    OPTIONS -Dos.arch=sparcv9 -Djava.library.path=${own_native})
# Redeploys of an application that takes the system's native from java.library.path.
hostgauge_jvm_test(library_path_redeploy ${suite}
    OPTIONS -Dos.arch=sparcv9 -Djava.library.path=${own_native})
# A bundled native that the JVM cannot load: here the x86-64 JVM told it is "arm" (whose own
# header says it is no soft-float ARM JVM).
hostgauge_jvm_test(unloadable_native ${suite}
    BEFORE ${scripts}/leaves-no-file ${work}/unloadable --
    OPTIONS -Djava.io.tmpdir=${work}/unloadable -Dos.arch=arm)
hostgauge_jvm_test(unloadable_native_library_path ${suite}
    OPTIONS -Dos.arch=arm -Djava.library.path=${own_native})

# Temporary folders the copy cannot be loaded from or written to, as tmpfs mounts of their own.
hostgauge_jvm_test(noexec_folder ${suite}
    BEFORE ${scripts}/in-mount-namespace --tmpfs ${work}/noexec noexec,size=4m --
           ${scripts}/leaves-no-file ${work}/noexec --
    OPTIONS -Dhostgauge.tmpdir=${work}/noexec)
# A noexec java.io.tmpdir with a usable $XDG_RUNTIME_DIR: the next folder serves.
hostgauge_jvm_test(noexec_tmpdir ${suite}
    BEFORE ${scripts}/in-mount-namespace --tmpfs ${work}/noexec-tmp noexec,size=4m --
           ${scripts}/with-folder ${work}/noexec-runtime 0700 -- env XDG_RUNTIME_DIR=${work}/noexec-runtime
    OPTIONS -Djava.io.tmpdir=${work}/noexec-tmp)
hostgauge_jvm_test(read_only_folder ${suite}
    BEFORE ${scripts}/in-mount-namespace --tmpfs ${work}/read-only ro,size=4m --
    OPTIONS -Dhostgauge.tmpdir=${work}/read-only)
hostgauge_jvm_test(read_only_folder_library_path ${suite}
    BEFORE ${scripts}/in-mount-namespace --tmpfs ${work}/read-only ro,size=4m --
    OPTIONS -Dhostgauge.tmpdir=${work}/read-only -Djava.library.path=${own_native})
# The loader's own folder under java.io.tmpdir held by another user: not used, since a copy is
# loaded as code; a fresh private folder beside it serves. Needs root to hand the folder over;
# skipped otherwise.
hostgauge_jvm_test(foreign_folder ${suite}
    BEFORE ${scripts}/with-taken-folder ${work}/foreign --
    OPTIONS -Djava.io.tmpdir=${work}/foreign)

# A file system mounted over the own folder's name that reports it as this user's, mode 0700 (as
# FUSE with allow_other lets another user do): not a folder the loader made, so a fresh one serves.
# The own folder's name is by uid, 0 for root and inside the namespace of a user.
hostgauge_jvm_test(mounted_own_folder ${suite}
    BEFORE ${scripts}/with-folder ${work}/mounted 0755 --
           ${scripts}/in-mount-namespace --tmpfs ${work}/mounted/hostgauge-0 mode=0700,size=4m --
    OPTIONS -Djava.io.tmpdir=${work}/mounted)
# The own folder left dr-x------ by a start under umask 0277.
hostgauge_jvm_test(short_owner_bits ${suite}
    BEFORE ${scripts}/with-folder ${work}/short/hostgauge-0 0500 --
    OPTIONS -Djava.io.tmpdir=${work}/short)

# Folders that another user could write to, or that are not folders at all: not used, and a
# message that says which and why. The folders are made by tests/scripts/with-folder.
set(folder ${scripts}/with-folder)
set(no_fallback env -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME)
hostgauge_jvm_test(unsafe_named_folder ${suite}
    BEFORE ${folder} ${work}/unsafe-named 0777 --
    OPTIONS -Dhostgauge.tmpdir=${work}/unsafe-named)
hostgauge_jvm_test(foreign_ancestor ${suite}
    BEFORE ${folder} ${work}/foreign-ancestor 0755 nobody -- ${folder} ${work}/foreign-ancestor/copies 0700 --
    OPTIONS -Dhostgauge.tmpdir=${work}/foreign-ancestor/copies)
hostgauge_jvm_test(unsafe_tmpdir ${suite}
    BEFORE ${folder} ${work}/unsafe-tmp 0777 -- ${folder} ${work}/runtime 0700 --
           env XDG_RUNTIME_DIR=${work}/runtime
    OPTIONS -Djava.io.tmpdir=${work}/unsafe-tmp)
hostgauge_jvm_test(no_safe_folder ${suite}
    BEFORE ${folder} ${work}/unsafe-tmp2 0777 -- ${folder} ${work}/unsafe-home 0777 -- ${no_fallback}
    OPTIONS -Djava.io.tmpdir=${work}/unsafe-tmp2 -Duser.home=${work}/unsafe-home)
hostgauge_jvm_test(missing_tmpdir ${suite}
    BEFORE ${folder} ${work}/missing-tmp absent -- ${no_fallback}
    OPTIONS -Djava.io.tmpdir=${work}/missing-tmp -Duser.home=${work}/missing-tmp/home)
hostgauge_jvm_test(named_file ${suite}
    BEFORE ${folder} ${work}/named-file file --
    OPTIONS -Dhostgauge.tmpdir=${work}/named-file)
hostgauge_jvm_test(unencodable_tmpdir ${suite}
    BEFORE ${folder} ${work}/tmp-ä 0700 -- ${folder} ${work}/home-c 0755 -- env LC_ALL=C ${no_fallback}
    OPTIONS -Djava.io.tmpdir=${work}/tmp-ä -Duser.home=${work}/home-c)
hostgauge_jvm_test(forced_library_two_loaders ${suite}
    BEFORE ${folder} ${work}/forced-two 0700 --
    OPTIONS -Djava.io.tmpdir=${work}/forced-two -Dhostgauge.library=${own_native}/libhostgauge.so)

# Under a security manager, code without permissions takes a reading through the jar granted
# what docs/loader.md lists, and a jar granted nothing fails with the loader's one error.
hostgauge_add_test(jar_security_manager ${limit}
    ${scripts}/check-security-manager ${jvm_x86_64} ${jar} ${no_permissions}
    ${work}/security-manager)

# uids without a passwd entry share one user.name ("?"): each gets a folder of its own by uid.
hostgauge_add_test(jar_nameless_users ${limit}
    ${scripts}/check-nameless-users ${jvm_x86_64} ${jar})
set_tests_properties(jar_nameless_users PROPERTIES SKIP_RETURN_CODE 77)

# A jar in a folder whose name ends in "!", which a jar URL cannot name: it still reads its own
# native (java -jar prints readings).
hostgauge_add_test(jar_in_folder_ending_in_bang ${limit}
    ${folder} "${work}/bang!" 0700 --
    ${scripts}/run-jar-from ${jar} "${work}/bang!" ${jvm_x86_64})
set_tests_properties(jar_in_folder_ending_in_bang PROPERTIES FAIL_REGULAR_EXPRESSION "Exception|Error")
