# Installs into a scratch prefix, moves the installed tree elsewhere, and
# then uses it as a user would: builds the examples with find_package(tarnlib)
# and a program with nothing but the flags pkg-config prints, runs them, and
# runs the installed kivara --version with no help from the environment.
file(REMOVE_RECURSE ${WORK_DIR})
set(installed ${WORK_DIR}/installed)
set(prefix ${WORK_DIR}/moved/elsewhere)

include(${CMAKE_CURRENT_LIST_DIR}/check_run.cmake)

run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${installed})
file(MAKE_DIRECTORY ${WORK_DIR}/moved)
file(RENAME ${installed} ${prefix})
if(NOT EXISTS ${prefix}/include/kivara/kivara.h OR NOT EXISTS ${prefix}/include/kivara/kivara_values.h
   OR NOT EXISTS ${prefix}/include/kivara/version.h)
  message(FATAL_ERROR "headers not installed")
endif()
file(GLOB pcfiles ${prefix}/lib*/pkgconfig/tarnlib.pc ${prefix}/lib/*/pkgconfig/tarnlib.pc)
list(GET pcfiles 0 pcfile)
get_filename_component(pcdir ${pcfile} DIRECTORY)

set(flags)
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()

# find_package.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/hello/kivara-hello)

# pkg-config, with the prefix it works out from where tarnlib.pc now is.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run(${PKG_CONFIG} --cflags --libs tarnlib)
string(STRIP "${run_out}" pc_flags)
foreach(variable includedir libdir)
  run(${PKG_CONFIG} --variable=${variable} tarnlib)
  string(STRIP "${run_out}" ${variable})
  file(REAL_PATH ${${variable}} real)
  if(NOT real MATCHES "^${prefix}/")
    message(FATAL_ERROR "pkg-config's ${variable} is outside ${prefix}: ${${variable}}")
  endif()
endforeach()
separate_arguments(pc_list UNIX_COMMAND "${pc_flags}")
run(${CXX} -std=c++17 ${flags} ${SOURCE_DIR}/examples/hello/hello.cpp ${pc_list} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/hello-pkg-config)
run(${WORK_DIR}/hello-pkg-config)

# The static library, when it was built: linked with pkg-config --static.
if(EXISTS ${libdir}/libtarnlib.a)
  run(${PKG_CONFIG} --static --cflags --libs tarnlib)
  string(STRIP "${run_out}" static_flags)
  string(REPLACE "-ltarnlib" "${libdir}/libtarnlib.a" static_flags "${static_flags}")
  separate_arguments(static_list UNIX_COMMAND "${static_flags}")
  run(${CXX} -std=c++17 ${flags} ${SOURCE_DIR}/examples/hello/hello.cpp ${static_list} -o ${WORK_DIR}/hello-static)
  run(${WORK_DIR}/hello-static)
  execute_process(COMMAND readelf -d ${WORK_DIR}/hello-static OUTPUT_VARIABLE dynamic)
  if(dynamic MATCHES "libtarnlib")
    message(FATAL_ERROR "the static program still needs the shared library")
  endif()
endif()

# The installed tool finds the installed library by itself.
if(EXISTS ${prefix}/bin/kivara)
  foreach(page share/man/man1/kivara.1 share/bash-completion/completions/kivara)
    if(NOT EXISTS ${prefix}/${page})
      message(FATAL_ERROR "${page} is not installed")
    endif()
  endforeach()
  run(env -u LD_LIBRARY_PATH ${prefix}/bin/kivara --version)
  if(NOT run_out STREQUAL "kivara ${VERSION} (library ${VERSION})\n")
    message(FATAL_ERROR "kivara --version said: ${run_out}")
  endif()
endif()

# The bridge comes with its manual page, its example configuration and a
# systemd unit that names the program where the install put it.
if(EXISTS ${prefix}/bin/kivara-bridge)
  foreach(file share/man/man1/kivara-bridge.1 share/doc/kivara-bridge/kivara-bridge.toml
      lib/systemd/system/kivara-bridge.service)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  file(READ ${prefix}/lib/systemd/system/kivara-bridge.service unit)
  string(FIND "${unit}" "ExecStart=${installed}/bin/kivara-bridge --config " at)
  if(at LESS 0)
    message(FATAL_ERROR "the unit does not start ${installed}/bin/kivara-bridge:\n${unit}")
  endif()
  run(env -u LD_LIBRARY_PATH ${prefix}/bin/kivara-bridge --version)
  if(NOT run_out STREQUAL "kivara-bridge ${VERSION}\n")
    message(FATAL_ERROR "kivara-bridge --version said: ${run_out}")
  endif()
endif()
