# Makes the Debian package with CPack, checks what it holds, unpacks it into
# a scratch root (no root rights, no container) and uses it there: a program
# built with pkg-config's flags, the examples built with find_package, and
# the packaged kivara --version.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/check_run.cmake)

run(${CPACK} -G DEB --config ${BINARY_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
file(GLOB debs ${WORK_DIR}/out/tarnlib_${VERSION}_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}/out, found: ${debs}")
endif()
list(GET debs 0 deb)

run(dpkg-deb -c ${deb})
set(listing "${run_out}")
foreach(path usr/include/kivara/kivara.h usr/include/kivara/version.h usr/lib/libtarnlib.so.${VERSION}
    usr/lib/libtarnlib.so usr/lib/pkgconfig/tarnlib.pc usr/lib/cmake/tarnlib/tarnlibConfig.cmake
    usr/lib/cmake/tarnlib/tarnlibTargets.cmake usr/bin/kivara usr/bin/kivara-sim
    usr/share/doc/tarnlib/copyright usr/share/doc/tarnlib/README.md usr/share/doc/tarnlib/CHANGELOG.md
    usr/share/man/man1/kivara.1 usr/share/bash-completion/completions/kivara
    ${EXTRA_PATHS})
  if(NOT listing MATCHES " \\./${path}( |\n)")
    message(FATAL_ERROR "${path} is not in the package:\n${listing}")
  endif()
endforeach()
run(dpkg-deb -f ${deb} Depends)
if(NOT run_out MATCHES "libcurl")
  message(FATAL_ERROR "the package does not depend on libcurl: ${run_out}")
endif()

set(root ${WORK_DIR}/root)
run(dpkg-deb -x ${deb} ${root})

set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/pkgconfig)
run(pkg-config --cflags --libs tarnlib)
string(STRIP "${run_out}" pc_flags)
separate_arguments(pc_list UNIX_COMMAND "${pc_flags}")
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/hello/hello.cpp ${pc_list} -Wl,-rpath,${root}/usr/lib
    -o ${WORK_DIR}/hello-pkg-config)
run(${WORK_DIR}/hello-pkg-config)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${root}/usr
    -DCMAKE_CXX_COMPILER=${CXX})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/hello/kivara-hello)

run(env -u LD_LIBRARY_PATH ${root}/usr/bin/kivara --version)
if(NOT run_out STREQUAL "kivara ${VERSION} (library ${VERSION})\n")
  message(FATAL_ERROR "the packaged kivara --version said: ${run_out}")
endif()
