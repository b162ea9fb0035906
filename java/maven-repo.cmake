# Writes a Maven repository in the standard layout holding one artifact: the jar, its pom, a
# -sources.jar and a -javadoc.jar (the public API), each with .sha1, .md5 and .sha256, and the
# artifact's maven-metadata.xml. Run by java/jar.cmake with cmake -P after the jar is assembled.
# Reproducible like the jar: every date is the commit's (packaging/source-date-epoch).
include(${CMAKE_CURRENT_LIST_DIR}/dated-jar.cmake)
hostgauge_require(maven-repo JAR_TOOL JAVADOC VERSION GROUP ARTIFACT SOURCE_DIR JAR STAGE REPO)
string(TIMESTAMP updated "%Y%m%d%H%M%S" UTC)

string(REPLACE "." "/" group_path ${GROUP})
set(artifact_dir ${REPO}/${group_path}/${ARTIFACT})
set(dir ${artifact_dir}/${VERSION})
set(base ${dir}/${ARTIFACT}-${VERSION})
file(REMOVE_RECURSE ${REPO} ${STAGE})
file(MAKE_DIRECTORY ${dir} ${STAGE})

# A jar of a folder's files, with the licence beside them.
function(dated_jar jar folder)
    file(COPY ${SOURCE_DIR}/LICENSE DESTINATION ${folder}/META-INF)
    hostgauge_dated_jar(${jar} ${folder} --no-manifest)
endfunction()

file(COPY_FILE ${JAR} ${base}.jar)
# What a publisher says of the project in the pom (its address, source repository, developers):
# packaging/publisher.cmake, or the file HOSTGAUGE_PUBLISHER names. Empty: the pom says nothing.
set(publisher ${SOURCE_DIR}/packaging/publisher.cmake)
if(DEFINED ENV{HOSTGAUGE_PUBLISHER} AND NOT "$ENV{HOSTGAUGE_PUBLISHER}" STREQUAL "")
    set(publisher $ENV{HOSTGAUGE_PUBLISHER})
endif()
include(${publisher})
# Each element with the value it wraps; one whose value the publisher left empty is left out.
set(POM_PUBLISHER "")
function(pom_element value text)
    if(value)
        set(POM_PUBLISHER "${POM_PUBLISHER}${text}\n" PARENT_SCOPE)
    endif()
endfunction()
set(email "")
if(PUBLISHER_DEVELOPER_EMAIL)
    set(email "\n      <email>${PUBLISHER_DEVELOPER_EMAIL}</email>")
endif()
set(connection "")
if(PUBLISHER_SCM_CONNECTION)
    set(connection "\n    <connection>${PUBLISHER_SCM_CONNECTION}</connection>")
endif()
pom_element("${PUBLISHER_URL}" "  <url>${PUBLISHER_URL}</url>")
pom_element("${PUBLISHER_DEVELOPER_NAME}"
    "  <developers>\n    <developer>\n      <name>${PUBLISHER_DEVELOPER_NAME}</name>${email}\n    </developer>\n  </developers>")
pom_element("${PUBLISHER_SCM_URL}" "  <scm>\n    <url>${PUBLISHER_SCM_URL}</url>${connection}\n  </scm>")
pom_element("${PUBLISHER_ISSUES_URL}" "  <issueManagement>\n    <url>${PUBLISHER_ISSUES_URL}</url>\n  </issueManagement>")
# The machines the description names, from the platform table.
include(${SOURCE_DIR}/cmake/platforms.cmake)
hostgauge_platforms(presets)
foreach(system LINUX WINDOWS)
    set(POM_${system})
endforeach()
foreach(preset ${presets})
    hostgauge_platform(${preset})
    string(REGEX REPLACE "-.*" "" system ${preset})
    string(TOUPPER ${system} system)
    list(APPEND POM_${system} "${platform_named}")
endforeach()
list(JOIN POM_LINUX ", " POM_LINUX)
list(JOIN POM_WINDOWS ", " POM_WINDOWS)
set(POM_DESCRIPTION "Fresh readings of the processor and memory load of the machine a Java application runs on, through JNI")
if(NOT DEFINED JAR_NATIVES OR JAR_NATIVES)
    string(APPEND POM_DESCRIPTION ", with the natives for Linux (${POM_LINUX}; glibc and musl) and Windows (${POM_WINDOWS}) in the jar.")
else()
    string(APPEND POM_DESCRIPTION ". This jar carries no native: a distribution's package of the library installs it apart.")
endif()
configure_file(${SOURCE_DIR}/java/pom.xml.in ${base}.pom @ONLY)

# The template of the generated list stays behind: the list itself comes below.
file(COPY ${SOURCE_DIR}/java/src/ DESTINATION ${STAGE}/sources PATTERN "*.in" EXCLUDE)
# The sources that the build makes (the loader's platform list), beside those written by hand.
if(DEFINED GENERATED)
    file(COPY ${GENERATED}/ DESTINATION ${STAGE}/sources)
endif()
# The module descriptor, which the jar carries for Java 9 and later, with the sources it describes.
file(COPY ${SOURCE_DIR}/java/module/module-info.java DESTINATION ${STAGE}/sources)
dated_jar(${base}-sources.jar ${STAGE}/sources)

# The API only: the command-line printer is public for the launcher, not for applications.
file(GLOB_RECURSE sources ${SOURCE_DIR}/java/src/Vellaroska/*.java ${SOURCE_DIR}/java/src/hostgauge/loader/*.java
    ${GENERATED}/hostgauge/loader/*.java)
# Every check of doclint, and a warning fails the build: the pages document what they link to.
# In English whatever the caller's locale: the pages' language and their summary sentences follow
# it otherwise, and the jar's bytes with them.
execute_process(COMMAND ${JAVADOC} -J-Duser.language=en -J-Duser.country=US -locale en_US
        -quiet -notimestamp -Xdoclint:all -Werror --release 8 -encoding UTF-8
        -docencoding UTF-8 -charset UTF-8 -overview ${SOURCE_DIR}/java/overview.html
        -doctitle "hostgauge ${VERSION}"
        -windowtitle "hostgauge ${VERSION}" -d ${STAGE}/javadoc ${sources}
    RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "maven-repo: javadoc failed")
endif()
dated_jar(${base}-javadoc.jar ${STAGE}/javadoc)

# A development version (-SNAPSHOT) is the latest, never a release.
set(release "    <release>${VERSION}</release>\n")
if(VERSION MATCHES "-SNAPSHOT$")
    set(release "")
endif()
file(WRITE ${artifact_dir}/maven-metadata.xml
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<metadata>
  <groupId>${GROUP}</groupId>
  <artifactId>${ARTIFACT}</artifactId>
  <versioning>
    <latest>${VERSION}</latest>
${release}    <versions>
      <version>${VERSION}</version>
    </versions>
    <lastUpdated>${updated}</lastUpdated>
  </versioning>
</metadata>
")

foreach(file ${base}.jar ${base}.pom ${base}-sources.jar ${base}-javadoc.jar
        ${artifact_dir}/maven-metadata.xml)
    foreach(algorithm SHA1 MD5 SHA256)
        file(${algorithm} ${file} sum)
        string(TOLOWER ${algorithm} extension)
        file(WRITE ${file}.${extension} "${sum}")
    endforeach()
endforeach()
# Signed where a publisher names a key of the caller's GnuPG keyring (central repositories ask
# for a detached .asc beside every jar and pom); a signature is dated, so signed files are not
# reproducible, unsigned ones are.
if(DEFINED ENV{HOSTGAUGE_SIGNING_KEY} AND NOT "$ENV{HOSTGAUGE_SIGNING_KEY}" STREQUAL "")
    # Signed files are for publishing: say what Maven Central asks of a pom that this one lacks.
    foreach(required "PUBLISHER_URL|<url>" "PUBLISHER_DEVELOPER_NAME|<developers>" "PUBLISHER_SCM_URL|<scm>")
        string(REPLACE "|" ";" required "${required}")
        list(GET required 0 setting)
        list(GET required 1 element)
        if(NOT ${setting})
            message(WARNING "maven-repo: the pom has no ${element}, which Maven Central requires: set ${setting} in ${publisher}")
        endif()
    endforeach()
    foreach(file ${base}.jar ${base}.pom ${base}-sources.jar ${base}-javadoc.jar)
        execute_process(COMMAND gpg --batch --yes --local-user $ENV{HOSTGAUGE_SIGNING_KEY}
                --armor --detach-sign --output ${file}.asc ${file}
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "maven-repo: gpg could not sign ${file} with $ENV{HOSTGAUGE_SIGNING_KEY}")
        endif()
    endforeach()
    message(STATUS "${REPO}: signed with $ENV{HOSTGAUGE_SIGNING_KEY}")
endif()
message(STATUS "${REPO}: ${GROUP}:${ARTIFACT}:${VERSION}")
