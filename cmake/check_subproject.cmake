# As a subproject the library alone is configured: no tests, no tools. As the
# top-level project, BUILD_TESTING=OFF leaves the tests out and keeps the
# tools.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/parent)
file(WRITE ${WORK_DIR}/parent/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES CXX)
add_subdirectory(${SOURCE_DIR} tarnlib)
foreach(t kivara kivara-sim test_tools tarnlib_test_support)
  if(TARGET \${t})
    message(FATAL_ERROR \"a subproject builds \${t}\")
  endif()
endforeach()
if(NOT TARGET tarnlib::tarnlib)
  message(FATAL_ERROR \"no tarnlib::tarnlib\")
endif()
")

include(${CMAKE_CURRENT_LIST_DIR}/check_run.cmake)

run(${CMAKE_COMMAND} -S ${WORK_DIR}/parent -B ${WORK_DIR}/parent-build)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/no-tests -DBUILD_TESTING=OFF)
if(EXISTS ${WORK_DIR}/no-tests/tests)
  message(FATAL_ERROR "BUILD_TESTING=OFF still configures the tests")
endif()
if(NOT EXISTS ${WORK_DIR}/no-tests/tools)
  message(FATAL_ERROR "BUILD_TESTING=OFF also left the tools out")
endif()
