# Assembles the jar (run by java/jar.cmake with cmake -P). Reproducible: entries in sorted order,
# every timestamp the commit's (packaging/source-date-epoch), no build path inside.
include(${CMAKE_CURRENT_LIST_DIR}/dated-jar.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/platforms.cmake)
hostgauge_require(assemble-jar JAR_TOOL VERSION SOURCE_DIR CLASSES STAGE DIST JAR NATIVES)

file(REMOVE_RECURSE ${STAGE})
file(COPY ${CLASSES}/ DESTINATION ${STAGE})
file(COPY ${SOURCE_DIR}/LICENSE DESTINATION ${STAGE}/META-INF)
file(MAKE_DIRECTORY ${DIST})
set(sums)
foreach(native ${NATIVES})
    string(REGEX REPLACE "=.*" "" platform "${native}")
    string(REGEX REPLACE "^[^=]*=" "" path "${native}")
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "assemble-jar: ${path} is missing; scripts/package builds it")
    endif()
    get_filename_component(name ${path} NAME)
    file(COPY ${path} DESTINATION ${STAGE}/hostgauge/loader/${platform})
    file(COPY ${path} DESTINATION ${DIST}/${platform})
    file(SHA256 ${path} sum)
    list(APPEND sums "${sum}  ${platform}/${name}")
endforeach()

# OSGi: the API packages, and a native clause per platform so that a framework can serve
# System.loadLibrary itself; "*" lets the bundle resolve where none matches (java.library.path).
set(native_code)
foreach(native ${NATIVES})
    string(REGEX REPLACE "=.*" "" platform "${native}")
    string(REGEX REPLACE "^[^=]*=" "" path "${native}")
    get_filename_component(name ${path} NAME)
    string(REGEX REPLACE "-.*" "" os ${platform})
    string(REGEX REPLACE "^[^-]*-" "" arch ${platform})
    set(osname Linux)
    if(os STREQUAL "windows")
        set(osname Win32)
    endif()
    # Every name of the machine (cmake/machines.txt), which frameworks give os.arch or normalise
    # it to, as the processor aliases of OSGi's core have them.
    hostgauge_machine_names(processors ${arch})
    list(JOIN processors ";processor=" clause)
    string(APPEND native_code "\n hostgauge/loader/${platform}/${name};osname=${osname};processor=${clause},")
endforeach()
if(native_code)
    set(native_code "Bundle-NativeCode: ${native_code}\n *\n")
endif()
# OSGi's version is four parts, the last a qualifier: a development version 1.3.0-SNAPSHOT is
# 1.3.0.SNAPSHOT there.
string(REPLACE "-" "." osgi_version "${VERSION}")
file(WRITE ${STAGE}.manifest
    "Implementation-Title: hostgauge\n"
    "Implementation-Version: ${VERSION}\n"
    "Multi-Release: true\n"
    "Bundle-License: Apache-2.0\n"
    "Bundle-ManifestVersion: 2\n"
    "Bundle-SymbolicName: ${GROUP}.${ARTIFACT}\n"
    "Bundle-Name: hostgauge\n"
    "Bundle-Version: ${osgi_version}\n"
    "Export-Package: Vellaroska;version=\"${osgi_version}\",hostgauge.loader;version=\"${osgi_version}\"\n"
    "${native_code}"
    "Require-Capability: osgi.ee;filter:=\"(&(osgi.ee=JavaSE)(version>=1.8))\";resolution:=optional\n"
    "Enable-Native-Access: ALL-UNNAMED\n"
    "Main-Class: hostgauge.Readings\n")
hostgauge_dated_jar(${JAR} ${STAGE} --manifest ${STAGE}.manifest)

get_filename_component(jar_name ${JAR} NAME)
file(SHA256 ${JAR} sum)
list(PREPEND sums "${sum}  ${jar_name}")
list(JOIN sums "\n" text)
file(WRITE ${DIST}/SHA256SUMS "${text}\n")
message(STATUS "${JAR}, entries dated ${date}")
