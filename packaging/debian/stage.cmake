# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the installed files of every
# component before it builds the Debian packages from them; makes of each
# what Debian expects of a package:
# - /usr/share/doc/<package>/ with copyright, changelog.Debian.gz and the
#   upstream changelog.gz; the install's own documents (share/doc/tarnlib)
#   move there, and its plain license and copyright give way to the
#   machine-readable copyright;
# - manual pages and the documents compressed with gzip -9n;
# - no RPATH in programs and libraries (the system's library folder holds
#   libtarnlib), and no .comment and .note sections, as Debian strips them;
# - lintian overrides from lintian-overrides (every package) and
#   <package>.lintian-overrides; the documents of <package>.doc-base;
# - a Python package in /usr/lib/python3/dist-packages;
# - the shared library's dependencies (dpkg-shlibdeps), which CPack is not
#   asked to find for it (see packages.cmake).
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "The Debian packages need a maintainer: configure with "
    "-DTARNLIB_DEB_MAINTAINER=\"Name <address>\" (or set DEBFULLNAME and DEBEMAIL before the first "
    "configure); now it is \"${CPACK_DEBIAN_PACKAGE_MAINTAINER}\".")
endif()

find_program(GZIP gzip REQUIRED)
find_program(STRIP strip REQUIRED)
set(debian ${CPACK_TARNLIB_DEBIAN_DIR})

# gzip -9n: no name and no time in the file, so that a package is the same
# from one build to the next.
function(compress file)
  execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

function(configure_text source destination)
  set(TARNLIB_DEB_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
  configure_file(${source} ${destination} @ONLY)
  file(CHMOD ${destination} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

function(is_elf file out)
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(entry IN LISTS CPACK_TARNLIB_PACKAGES)
  string(REPLACE "=" ";" entry ${entry})
  list(GET entry 0 component)
  list(GET entry 1 package)
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${root})
    message(FATAL_ERROR "nothing installed for the component ${component} of ${package} (${root})")
  endif()

  # A Python package goes where Debian's interpreter reads the system's
  # packages, whatever folder the build's prefix gave it.
  file(GLOB python_folders LIST_DIRECTORIES true ${root}/lib/python3.*/*-packages)
  foreach(folder IN LISTS python_folders)
    file(MAKE_DIRECTORY ${root}/lib/python3/dist-packages)
    file(GLOB python_packages LIST_DIRECTORIES true RELATIVE ${folder} ${folder}/*)
    foreach(name IN LISTS python_packages)
      file(RENAME ${folder}/${name} ${root}/lib/python3/dist-packages/${name})
    endforeach()
    file(REMOVE_RECURSE ${folder})
  endforeach()
  file(GLOB python_versions LIST_DIRECTORIES true ${root}/lib/python3.*)
  foreach(folder IN LISTS python_versions)
    file(GLOB left ${folder}/*)
    if(NOT left)
      file(REMOVE_RECURSE ${folder})
    endif()
  endforeach()

  set(doc ${root}/share/doc/${package})
  if(IS_DIRECTORY ${root}/share/doc/tarnlib AND NOT package STREQUAL "tarnlib")
    file(RENAME ${root}/share/doc/tarnlib ${doc})
  endif()
  file(MAKE_DIRECTORY ${doc})
  file(REMOVE ${doc}/LICENSE ${doc}/copyright)
  configure_text(${debian}/copyright ${doc}/copyright)
  configure_text(${debian}/changelog ${doc}/changelog.Debian)
  compress(${doc}/changelog.Debian)
  if(EXISTS ${doc}/CHANGELOG.md)
    file(RENAME ${doc}/CHANGELOG.md ${doc}/changelog)
  else()
    file(COPY_FILE ${CPACK_TARNLIB_SOURCE_DIR}/CHANGELOG.md ${doc}/changelog)
    file(CHMOD ${doc}/changelog PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
  compress(${doc}/changelog)
  file(GLOB texts ${doc}/*.md)
  foreach(text IN LISTS texts)
    compress(${text})
  endforeach()

  file(GLOB_RECURSE pages ${root}/share/man/*)
  foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
      compress(${page})
    endif()
  endforeach()

  file(GLOB_RECURSE binaries ${root}/bin/* ${root}/lib/*)
  foreach(binary IN LISTS binaries)
    if(IS_SYMLINK ${binary})
      continue()
    endif()
    if(binary MATCHES "\\.a$")
      # What Debian keeps of a static library: no debugging information,
      # members without times.
      execute_process(COMMAND ${STRIP} --strip-debug --remove-section=.comment --remove-section=.note
        --enable-deterministic-archives ${binary} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "strip ${binary} failed")
      endif()
      continue()
    endif()
    is_elf(${binary} elf)
    if(elf)
      file(RPATH_REMOVE FILE ${binary})
      execute_process(COMMAND ${STRIP} --remove-section=.comment --remove-section=.note ${binary} RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "strip ${binary} failed")
      endif()
    endif()
  endforeach()

  set(overrides ${root}/share/lintian/overrides/${package})
  file(READ ${debian}/lintian-overrides text)
  if(EXISTS ${debian}/${package}.lintian-overrides)
    file(READ ${debian}/${package}.lintian-overrides own)
    string(APPEND text "\n${own}")
  endif()
  file(WRITE ${overrides} "${text}")
  file(CHMOD ${overrides} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  if(EXISTS ${debian}/${package}.doc-base)
    file(STRINGS ${debian}/${package}.doc-base document REGEX "^Document: ")
    string(REGEX REPLACE "^Document: *" "" document "${document}")
    set(registration ${root}/share/doc-base/${package}.${document})
    configure_file(${debian}/${package}.doc-base ${registration} COPYONLY)
    file(CHMOD ${registration} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  # The shared library's dependencies, as dpkg-shlibdeps finds them (it
  # wants a debian/control where it runs).
  if(component STREQUAL CPACK_TARNLIB_SHARED_LIBRARY_COMPONENT)
    file(GLOB libraries ${root}/lib/${CPACK_TARNLIB_LIBRARY_ARCHITECTURE}/libtarnlib.so.*.*)
    if(NOT libraries)
      message(FATAL_ERROR "no shared library in ${root}/lib/${CPACK_TARNLIB_LIBRARY_ARCHITECTURE}")
    endif()
    set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps-${package})
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work}/debian)
    file(WRITE ${work}/debian/control "")
    execute_process(COMMAND dpkg-shlibdeps -O ${libraries} WORKING_DIRECTORY ${work}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "^shlibs:Depends=")
      message(FATAL_ERROR "dpkg-shlibdeps ${libraries} failed (${rc}): ${out}\n${err}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" depends "${out}")
    string(TOUPPER ${component} c)
    set(CPACK_DEBIAN_${c}_PACKAGE_DEPENDS "${depends}")
    file(REMOVE_RECURSE ${work})
  endif()
endforeach()
