# Makes the Debian packages of the build with CPack into a folder of its own,
# checks what each holds, runs lintian over them (an error, a warning or an
# override lintian no longer needs fails), installs them and uses them as a
# user would: a program built with pkg-config's flags and one built with
# find_package(tarnlib), both run against the packaged kivara-sim, and the
# packaged kivara --version. As root (and with none of them installed yet)
# they are installed with dpkg -i and removed again at the end, so that the
# ldconfig trigger and the dependencies are tried too; otherwise they are
# unpacked into a scratch root.
# -DSOURCE_DIR -DBINARY_DIR -DWORK_DIR -DCPACK -DCXX -DVERSION -DLIBDIR
# -DVERSION_UPSTREAM -DPACKAGES=<package;...> -DMAINTAINER
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/check_run.cmake)

set(maintainer "${MAINTAINER}")
if(maintainer STREQUAL "")
  # A build without a maintainer makes no packages; the check gives one.
  set(maintainer "tarnlib packaging check <packaging-check@tarnlib.example>")
endif()
run(${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${WORK_DIR}/cpack
    -D CPACK_OUTPUT_FILE_PREFIX=${WORK_DIR}/debs "-DCPACK_DEBIAN_PACKAGE_MAINTAINER=${maintainer}")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(debs)
foreach(package IN LISTS PACKAGES)
  set(package_arch ${arch})
  if(package MATCHES "-doc$")
    set(package_arch all)
  endif()
  set(deb ${WORK_DIR}/debs/${package}_${VERSION}_${package_arch}.deb)
  if(NOT EXISTS ${deb})
    file(GLOB made ${WORK_DIR}/debs/*)
    message(FATAL_ERROR "no ${deb}; made: ${made}")
  endif()
  list(APPEND debs ${deb})
  set(deb_${package} ${deb})
endforeach()

# What each package holds: its files (and no file of another package's).
function(expect_files package)
  execute_process(COMMAND dpkg-deb -c ${deb_${package}} OUTPUT_VARIABLE listing)
  foreach(path IN LISTS ARGN)
    if(NOT listing MATCHES " \\./${path}( |\n)")
      message(FATAL_ERROR "${path} is not in ${package}:\n${listing}")
    endif()
  endforeach()
  # Every manual page compressed, every package with its documents.
  if(listing MATCHES " \\./usr/share/man/[^ \n]*\\.[0-9][a-z]*\n")
    message(FATAL_ERROR "${package} has a manual page that is not compressed:\n${listing}")
  endif()
  foreach(doc copyright changelog.Debian.gz changelog.gz)
    if(NOT listing MATCHES " \\./usr/share/doc/${package}/${doc}\n")
      message(FATAL_ERROR "${package} has no usr/share/doc/${package}/${doc}:\n${listing}")
    endif()
  endforeach()
  set(listing_${package} "${listing}" PARENT_SCOPE)
endfunction()
function(expect_field package field pattern)
  execute_process(COMMAND dpkg-deb -f ${deb_${package}} ${field} OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT value MATCHES "${pattern}")
    message(FATAL_ERROR "${package}: ${field} is \"${value}\", expected ${pattern}")
  endif()
endfunction()

set(lib usr/${LIBDIR})
expect_files(libtarnlib0 ${lib}/libtarnlib.so.${VERSION_UPSTREAM} ${lib}/libtarnlib.so.0)
if(listing_libtarnlib0 MATCHES "include/|libtarnlib\\.so( |\n)|usr/bin/")
  message(FATAL_ERROR "libtarnlib0 holds more than the shared library:\n${listing_libtarnlib0}")
endif()
expect_files(libtarnlib-dev usr/include/kivara/kivara.h usr/include/kivara/kivara_values.h usr/include/kivara/version.h
  ${lib}/libtarnlib.so ${lib}/pkgconfig/tarnlib.pc ${lib}/cmake/tarnlib/tarnlibConfig.cmake
  ${lib}/cmake/tarnlib/tarnlibTargets.cmake)
foreach(package IN LISTS PACKAGES)
  expect_field(${package} Maintainer "^${maintainer}$")
  expect_field(${package} Version "^${VERSION}$")
endforeach()
expect_field(libtarnlib0 Depends "libcurl4")
expect_field(libtarnlib-dev Depends "libtarnlib0 \\(= ${VERSION}\\)")
# The ldconfig trigger does the work of maintainer scripts.
execute_process(COMMAND dpkg-deb --ctrl-tarfile ${deb_libtarnlib0} COMMAND tar -t OUTPUT_VARIABLE control)
if(NOT control MATCHES "triggers" OR NOT control MATCHES "shlibs" OR control MATCHES "post(inst|rm)")
  message(FATAL_ERROR "libtarnlib0's control files: ${control}")
endif()
execute_process(COMMAND dpkg-deb -I ${deb_libtarnlib0} triggers OUTPUT_VARIABLE triggers)
if(NOT triggers MATCHES "activate-noawait ldconfig")
  message(FATAL_ERROR "libtarnlib0's triggers: ${triggers}")
endif()
if(deb_kivara-tools)
  expect_files(kivara-tools usr/bin/kivara usr/bin/kivara-sim usr/share/man/man1/kivara.1.gz
    usr/share/man/man1/kivara-sim.1.gz
    usr/share/bash-completion/completions/kivara)
  expect_field(kivara-tools Depends "libtarnlib0 \\(= ${VERSION}\\)")
  # kivara-bridge, its systemd unit naming the packaged program, its manual
  # page and its example configuration.
  if(BRIDGE)
    expect_files(kivara-tools usr/bin/kivara-bridge usr/lib/systemd/system/kivara-bridge.service
      usr/share/man/man1/kivara-bridge.1.gz usr/share/doc/kivara-bridge/kivara-bridge.toml)
    execute_process(COMMAND dpkg-deb --fsys-tarfile ${deb_kivara-tools}
      COMMAND tar -xO ./usr/lib/systemd/system/kivara-bridge.service OUTPUT_VARIABLE unit)
    if(NOT unit MATCHES "\nExecStart=/usr/bin/kivara-bridge --config /etc/kivara-bridge/kivara-bridge.toml\n")
      message(FATAL_ERROR "the packaged unit does not start /usr/bin/kivara-bridge:\n${unit}")
    endif()
  endif()
endif()
set(python_dir usr/lib/python3/dist-packages/tarnlib)
if(deb_python3-tarnlib)
  expect_files(python3-tarnlib ${python_dir}/__init__.py ${python_dir}/aio.py ${python_dir}/py.typed
    ${python_dir}/_tarnlib.pyi)
  if(NOT listing_python3-tarnlib MATCHES "${python_dir}/_tarnlib\\.cpython-[^ \n]*\\.so\n")
    message(FATAL_ERROR "python3-tarnlib has no extension module:\n${listing_python3-tarnlib}")
  endif()
  expect_field(python3-tarnlib Depends "libtarnlib0 \\(= ${VERSION}\\), python3 \\(>= 3\\.[0-9]+~\\), python3 \\(<< 3\\.")
endif()
if(deb_tarnlib-doc)
  expect_files(tarnlib-doc usr/share/doc/tarnlib-doc/api/index.html usr/share/doc/tarnlib-doc/api/classCKivara.html)
endif()

# lintian: no error or warning, and no override left that it does not need.
run(lintian --fail-on error,warning --tag-display-limit 0 --display-info ${debs})
if(run_out MATCHES "(unused|mismatched)-override[^\n]*")
  message(FATAL_ERROR "lintian no longer needs an override; remove it from packaging/debian:\n${run_out}")
endif()

# Install: with dpkg into the machine, or into a scratch root. One check at a
# time on a machine installs tarnlib's packages.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(system_install FALSE)
set(already_installed)
if(uid STREQUAL "0")
  file(LOCK /tmp/tarnlib-debian-packages.lock GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
  if(NOT locked EQUAL 0)
    message(FATAL_ERROR "another check holds /tmp/tarnlib-debian-packages.lock: ${locked}")
  endif()
  foreach(package IN LISTS PACKAGES)
    execute_process(COMMAND dpkg-query -W -f=\${Status} ${package} OUTPUT_VARIABLE status ERROR_QUIET)
    if(status MATCHES "installed")
      set(already_installed ${package})
    endif()
  endforeach()
  if(NOT already_installed)
    set(system_install TRUE)
  endif()
endif()

set(errors)
# run_step(<command>...): as run(), but a failure is kept in `errors` and
# the check goes on, so that what it installed is removed again.
macro(run_step)
  if(NOT errors)
    execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err)
    if(NOT rc EQUAL 0)
      set(errors "failed (${rc}): ${ARGV}\n${run_out}\n${run_err}")
    endif()
  endif()
endmacro()

set(pc_env)
set(run_env env -u LD_LIBRARY_PATH -u PKG_CONFIG_PATH)
set(cmake_prefix)
if(system_install)
  message(STATUS "installing with dpkg -i: ${PACKAGES}")
  run_step(dpkg -i ${debs})
  set(prefix /usr)
else()
  if(already_installed)
    message(STATUS "${already_installed} is installed on this machine: the packages are unpacked instead")
  endif()
  set(root ${WORK_DIR}/root)
  foreach(deb IN LISTS debs)
    run(dpkg-deb -x ${deb} ${root})
  endforeach()
  set(prefix ${root}/usr)
  set(pc_env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig)
  set(run_env env -u PKG_CONFIG_PATH LD_LIBRARY_PATH=${prefix}/${LIBDIR})
  set(cmake_prefix -DCMAKE_PREFIX_PATH=${prefix})
endif()

# No RPATH: the packaged programs find the library where the system keeps it.
file(GLOB extension RELATIVE ${prefix} ${prefix}/lib/python3/dist-packages/tarnlib/_tarnlib*.so)
foreach(binary bin/kivara bin/kivara-sim ${LIBDIR}/libtarnlib.so.${VERSION_UPSTREAM} ${extension})
  if(EXISTS ${prefix}/${binary})
    run_step(readelf -d ${prefix}/${binary})
    if(NOT errors AND run_out MATCHES "RPATH|RUNPATH")
      set(errors "${prefix}/${binary} has an RPATH:\n${run_out}")
    endif()
  endif()
endforeach()

# A program built with pkg-config's flags, one with find_package, both run
# against the packaged simulator.
set(program ${SOURCE_DIR}/examples/device_info/device_info.cpp)
run_step(${run_env} ${pc_env} pkg-config --cflags --libs tarnlib)
string(STRIP "${run_out}" pc_flags)
separate_arguments(pc_list UNIX_COMMAND "${pc_flags}")
run_step(${CXX} -std=c++17 ${program} ${pc_list} -o ${WORK_DIR}/device-info-pkg-config)
file(WRITE ${WORK_DIR}/project/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(packaged LANGUAGES CXX)
find_package(tarnlib ${VERSION_UPSTREAM} CONFIG REQUIRED)
add_executable(device-info ${program})
target_link_libraries(device-info PRIVATE tarnlib::tarnlib)
")
run_step(${run_env} ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${WORK_DIR}/project-build ${cmake_prefix}
         -DCMAKE_CXX_COMPILER=${CXX})
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/project-build)
foreach(built device-info-pkg-config project-build/device-info)
  run_step(${run_env} KIVARA_PASSWORD=admin sh ${SOURCE_DIR}/packaging/debian/with_sim.sh ${prefix}/bin/kivara-sim
           cobalt:CBT-6407 ${WORK_DIR}/${built} 127.0.0.1 {port} 1)
  if(NOT errors AND NOT run_out MATCHES "model: +CBT-6407")
    set(errors "${built} against the packaged kivara-sim said:\n${run_out}")
  endif()
endforeach()
run_step(${run_env} ${prefix}/bin/kivara --version)
if(NOT errors AND NOT run_out MATCHES "^kivara ${VERSION_UPSTREAM}")
  set(errors "the packaged kivara --version said: ${run_out}")
endif()

# The Python package, imported by the interpreter it was built for.
if(deb_python3-tarnlib AND PYTHON)
  file(WRITE ${WORK_DIR}/import.py "import tarnlib, tarnlib.aio\n"
    "print(tarnlib.__version__, tarnlib.library_version(), tarnlib.__file__)\n")
  run_step(${run_env} PYTHONPATH=${prefix}/lib/python3/dist-packages ${PYTHON} ${WORK_DIR}/import.py)
  if(NOT errors AND NOT run_out STREQUAL
     "${VERSION_UPSTREAM} ${VERSION_UPSTREAM} ${prefix}/lib/python3/dist-packages/tarnlib/__init__.py\n")
    set(errors "the packaged Python package said: ${run_out}")
  endif()
endif()

if(system_install)
  execute_process(COMMAND dpkg --purge ${PACKAGES} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(APPEND errors "\ndpkg --purge ${PACKAGES} failed: ${out}\n${err}")
  endif()
  # The trigger ran at the removal too.
  execute_process(COMMAND ldconfig -p OUTPUT_VARIABLE cache)
  if(cache MATCHES "libtarnlib")
    string(APPEND errors "\nlibtarnlib is still in the ldconfig cache after the removal")
  endif()
endif()
if(uid STREQUAL "0")
  file(LOCK /tmp/tarnlib-debian-packages.lock RELEASE)
endif()
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
