# The Debian packages, one per install component, made by CPack from this
# build:
#
#   cmake --build build --target debs      ->  build/debs/*.deb
#
# (or ./scripts/debs.sh, which also configures a new build folder).
#
# Adding a package: install its files with install(... COMPONENT <component>)
# and add one tarnlib_debian_package() call at the end of this file, naming
# the targets that make its files (CPack builds the default targets first;
# TARGETS makes `--target debs` build the others). Adding a file to a
# package: install it into the package's component (a file made by a target
# outside the default build: add that target to the package's TARGETS); the
# package takes every file of its component.
#
# Files beside this one, named after a package, are taken by name:
#   <package>.postinst .preinst .postrm .prerm   maintainer scripts (mode 755)
#   <package>.triggers .conffiles                control files (a file that a
#                                                package installs under /etc
#                                                needs a line in .conffiles)
#   <package>.lintian-overrides                  tags lintian may report, each
#                                                with its reason above it
#                                                (lintian-overrides: for all)
#   <package>.doc-base                           documents to register
# Every package also gets /usr/share/doc/<package>/ with copyright,
# changelog.Debian.gz (from changelog here) and changelog.gz (CHANGELOG.md);
# manual pages are compressed and installed programs lose their RPATH
# (stage.cmake, run by CPack on the staged files).
#
# The maintainer is the setting TARNLIB_DEB_MAINTAINER ("Name <address>").
# The Debian revision is the one of the newest entry of changelog here; its
# upstream part must be the project's version.

set(TARNLIB_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR})

# Who maintains the packages: the packager's DEBFULLNAME and DEBEMAIL (the
# settings Debian's own tools read), else the author of the commit the
# sources come from.
set(default_maintainer "")
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 "--format=%an <%ae>"
      OUTPUT_VARIABLE default_maintainer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
set(TARNLIB_DEB_MAINTAINER "${default_maintainer}" CACHE STRING
  "Maintainer of the Debian packages, \"Name <address>\"")

# The version: upstream from project(), the revision from the changelog.
file(STRINGS ${TARNLIB_DEBIAN_DIR}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^tarnlib \\(([^-)]+)-([^)]+)\\)")
  message(FATAL_ERROR "${TARNLIB_DEBIAN_DIR}/changelog: the first line is not \"tarnlib (VERSION-REVISION) ...\"")
endif()
set(TARNLIB_DEB_REVISION ${CMAKE_MATCH_2})
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "${TARNLIB_DEBIAN_DIR}/changelog: its newest entry is for ${CMAKE_MATCH_1}, the project is "
    "${PROJECT_VERSION}; add an entry before making packages")
endif()
set(TARNLIB_DEB_VERSION ${PROJECT_VERSION}-${TARNLIB_DEB_REVISION})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnlib)
set(CPACK_PACKAGE_VENDOR "the tarnlib developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package has its own summary; the project's would be put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Relative to the folder CPack works in: the build folder, or cpack -B.
set(CPACK_OUTPUT_FILE_PREFIX debs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TARNLIB_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNLIB_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The programs' dependencies come from dpkg-shlibdeps; libtarnlib.so.0 is
# found in this build and named in DEPENDS below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${TARNLIB_DEBIAN_DIR}/stage.cmake)
# What stage.cmake needs.
set(CPACK_TARNLIB_DEBIAN_DIR ${TARNLIB_DEBIAN_DIR})
set(CPACK_TARNLIB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TARNLIB_DEB_VERSION ${TARNLIB_DEB_VERSION})
set(CPACK_TARNLIB_LIBRARY_ARCHITECTURE ${CMAKE_LIBRARY_ARCHITECTURE})
set(CPACK_TARNLIB_PACKAGES)

set(TARNLIB_DEBIAN_CONTROL_DIR ${PROJECT_BINARY_DIR}/debian-control)
set(TARNLIB_DEBIAN_TARGETS)

# tarnlib_debian_package(<package> COMPONENT <component> SECTION <section>
#   SUMMARY <one line> DESCRIPTION <paragraph> [TARGETS <target>...]
#   [ARCHITECTURE all] [DEPENDS <...>] [RECOMMENDS <...>] [SUGGESTS <...>]
#   [SHARED_LIBRARY])
# SHARED_LIBRARY: the package of libtarnlib.so.N: its shlibs file, the
# ldconfig trigger, and its dependencies found by stage.cmake.
function(tarnlib_debian_package package)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED_LIBRARY" "COMPONENT;SECTION;SUMMARY;DESCRIPTION;ARCHITECTURE"
    "TARGETS;DEPENDS;RECOMMENDS;SUGGESTS")
  string(TOUPPER ${arg_COMPONENT} c)
  set(prefix CPACK_DEBIAN_${c})
  set(${prefix}_PACKAGE_NAME ${package} PARENT_SCOPE)
  set(${prefix}_PACKAGE_SECTION ${arg_SECTION} PARENT_SCOPE)
  set(${prefix}_DESCRIPTION "${arg_SUMMARY}\n${arg_DESCRIPTION}" PARENT_SCOPE)
  if(arg_ARCHITECTURE)
    set(${prefix}_PACKAGE_ARCHITECTURE ${arg_ARCHITECTURE} PARENT_SCOPE)
  endif()
  foreach(field DEPENDS RECOMMENDS SUGGESTS)
    if(arg_${field})
      list(JOIN arg_${field} ", " value)
      set(${prefix}_PACKAGE_${field} "${value}" PARENT_SCOPE)
    endif()
  endforeach()

  # Control files and scripts from beside this file, and the library's own.
  set(control)
  file(MAKE_DIRECTORY ${TARNLIB_DEBIAN_CONTROL_DIR}/${package})
  foreach(name postinst preinst postrm prerm triggers conffiles)
    if(EXISTS ${TARNLIB_DEBIAN_DIR}/${package}.${name})
      configure_file(${TARNLIB_DEBIAN_DIR}/${package}.${name} ${TARNLIB_DEBIAN_CONTROL_DIR}/${package}/${name} COPYONLY)
      list(APPEND control ${TARNLIB_DEBIAN_CONTROL_DIR}/${package}/${name})
    endif()
  endforeach()
  if(arg_SHARED_LIBRARY)
    # CPack's own dependency search would also add ldconfig calls to the
    # maintainer scripts; the trigger does that work.
    set(${prefix}_PACKAGE_SHLIBDEPS OFF PARENT_SCOPE)
    set(${prefix}_PACKAGE_GENERATE_SHLIBS OFF PARENT_SCOPE)
    get_target_property(soversion tarnlib SOVERSION)
    file(WRITE ${TARNLIB_DEBIAN_CONTROL_DIR}/${package}/shlibs
      "libtarnlib ${soversion} ${package} (>= ${PROJECT_VERSION})\n")
    list(APPEND control ${TARNLIB_DEBIAN_CONTROL_DIR}/${package}/shlibs)
    set(CPACK_TARNLIB_SHARED_LIBRARY_COMPONENT ${arg_COMPONENT} PARENT_SCOPE)
  endif()
  set(${prefix}_PACKAGE_CONTROL_EXTRA "${control}" PARENT_SCOPE)

  set(CPACK_COMPONENTS_ALL ${CPACK_COMPONENTS_ALL} ${arg_COMPONENT} PARENT_SCOPE)
  set(CPACK_TARNLIB_PACKAGES ${CPACK_TARNLIB_PACKAGES} ${arg_COMPONENT}=${package} PARENT_SCOPE)
  set(TARNLIB_DEBIAN_TARGETS ${TARNLIB_DEBIAN_TARGETS} ${arg_TARGETS} PARENT_SCOPE)
endfunction()

set(same "libtarnlib0 (= ${TARNLIB_DEB_VERSION})")
# A program linked with the static library links libcurl itself.
set(static_depends)
if(TARGET tarnlib_static)
  set(static_depends "libcurl4-openssl-dev | libcurl-dev")
endif()

tarnlib_debian_package(libtarnlib0 COMPONENT library SECTION libs SHARED_LIBRARY
  TARGETS tarnlib
  SUMMARY "client library for network video recorders, cameras and encoders"
  DESCRIPTION "tarnlib operates network video recorders, cameras and video encoders of
one device family over their HTTP CGI interface: login, pan, tilt, zoom and
presets, alarms and recording, event searches, logs, device information,
clock and settings.
.
This package holds the shared library.")

tarnlib_debian_package(libtarnlib-dev COMPONENT development SECTION libdevel
  TARGETS tarnlib tarnlib_static
  DEPENDS "${same}" ${static_depends} SUGGESTS tarnlib-doc
  SUMMARY "client library for network video recorders - development files"
  DESCRIPTION "tarnlib operates network video recorders, cameras and video encoders of
one device family over their HTTP CGI interface.
.
This package holds the header <kivara/kivara.h> with its companions, the
link name of the library, its pkg-config file and its CMake package
(find_package(tarnlib) and the target tarnlib::tarnlib).")

if(TARGET kivara)
  # kivara-bridge, when built, is in the same package (its own component
  # files are those of "tools").
  set(bridge_targets)
  if(TARGET kivara-bridge)
    set(bridge_targets kivara-bridge)
  endif()
  tarnlib_debian_package(kivara-tools COMPONENT tools SECTION video
    TARGETS kivara kivara-sim kivara_pages ${bridge_targets}
    DEPENDS "${same}"
    SUMMARY "command-line tool and simulated devices for tarnlib"
    DESCRIPTION "kivara drives a network video recorder, camera or encoder from the command
line: device and camera information, notifications, alarms and recording,
pan, tilt and zoom, presets, searches, logs and settings. kivara demo runs
simulated devices in its own process and walks through every capability.
.
kivara-sim runs simulated recorders, cameras and encoders on local ports,
to develop and test applications without hardware.
.
kivara-bridge puts the devices of its configuration on an MQTT broker: their
state as retained JSON topics with Home Assistant discovery messages, and
commands from command topics; with a systemd unit (kivara-bridge.service).")
endif()

if(TARGET _tarnlib)
  # An extension module is built for one Python version.
  set(python "${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}")
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  tarnlib_debian_package(python3-tarnlib COMPONENT python SECTION python
    TARGETS _tarnlib tarnlib_python
    DEPENDS "${same}" "python3 (>= ${python}~)" "python3 (<< ${Python_VERSION_MAJOR}.${next_minor})"
    SUMMARY "client library for network video recorders - Python 3 package"
    DESCRIPTION "tarnlib operates network video recorders, cameras and video encoders of
one device family over their HTTP CGI interface.
.
This package holds the Python 3 package tarnlib: every operation of the
library as methods of tarnlib.Device that return Python values and raise
exceptions, listeners as callables, and tarnlib.aio for asyncio.")
endif()

if(TARGET docs AND TARNLIB_BUILD_DOCS)
  tarnlib_debian_package(tarnlib-doc COMPONENT docs SECTION doc ARCHITECTURE all
    TARGETS docs
    SUMMARY "client library for network video recorders - API reference"
    DESCRIPTION "tarnlib operates network video recorders, cameras and video encoders of
one device family over their HTTP CGI interface.
.
This package holds the API reference in HTML: every member with its thread,
how long it blocks and its errors, examples, the named values, and pages on
the model, threads and error numbers.")
endif()

include(CPack)

# The packages, from what the build has made: their targets first.
add_custom_target(debs
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Debian packages in ${PROJECT_BINARY_DIR}/debs"
  VERBATIM)
foreach(target IN LISTS TARNLIB_DEBIAN_TARGETS)
  if(TARGET ${target})
    add_dependencies(debs ${target})
  endif()
endforeach()
