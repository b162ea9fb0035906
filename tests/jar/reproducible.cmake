# A clone and an export of this commit, at different paths, package the same bytes.
# Two runs of scripts/package, with the tree's roots of other releases' tools and the Debian
# builds' unit tests.
hostgauge_add_test(jar_reproducible 900 ${scripts}/check-reproducible ${CMAKE_SOURCE_DIR})
# Its builds keep the machine busy: room for two in the tests around it, as a JVM. (Four would
# starve it: CTest starts whatever fits in the slots that are free, and four are seldom free at
# once, while its cost puts it first whenever two are.)
set_tests_properties(jar_reproducible PROPERTIES PROCESSORS 2)

# Where the packages' date comes from: SOURCE_DATE_EPOCH, the clone, or the export's stamp.
hostgauge_add_test(source_date 60 ${scripts}/check-source-date ${CMAKE_SOURCE_DIR})

# Debian's upstream tarball: the tracked files only, the same from a clone, an export and itself.
hostgauge_add_test(orig_tarball 120 ${scripts}/check-orig-tarball ${CMAKE_SOURCE_DIR})

# A packaging step that fails says what failed on standard error.
hostgauge_add_test(failures_said 120 ${scripts}/check-failures-said ${CMAKE_SOURCE_DIR})
