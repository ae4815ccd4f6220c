# Installs the library into a scratch prefix, then builds the example both
# with find_package(tarnlib) and with plain compiler flags, and runs it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/include/kivara/kivara.h)
  message(FATAL_ERROR "kivara.h not installed")
endif()

set(flags)
if(SANITIZE)
  set(flags "-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples -B ${WORK_DIR}/cmake-build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${flags}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/hello/kivara-hello)

# The same program with nothing but -I, -L and -ltarnlib.
file(GLOB libdirs ${prefix}/lib*)
list(GET libdirs 0 libdir)
run(${CXX} -std=c++17 ${flags} ${SOURCE_DIR}/examples/hello/hello.cpp -I${prefix}/include -L${libdir} -ltarnlib
    -Wl,-rpath,${libdir} -o ${WORK_DIR}/hello-flags)
run(${WORK_DIR}/hello-flags)

# pkg-config finds it too.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
  run(${PKG_CONFIG} --exists tarnlib)
endif()
