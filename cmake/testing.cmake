# How the tests are registered and scheduled.
#
# Most tests spend their time waiting for a time-out, a poll or a simulated
# device, so `ctest` runs many more of them at once than there are cores:
# `scripts/test.sh` gives ctest TARNLIB_TEST_SLOTS_PER_CORE slots per core.
# A test takes one slot; a CPU-heavy one (many busy threads, a compiler, a
# sanitizer's worth of work that would starve the timing of its neighbours)
# takes a whole core's slots, so that no more of them run than there are
# cores and fewer waiting tests run beside them.
#
# Every test carries the label of its kind (`ctest -L faults`, `-LE browser`):
#   gtest folders   core, transport, camera, faults, stress, tools, ... (one
#                   test program per folder of tests/, label = folder name)
#   packaging, docs, examples, bench
#   python, broker, browser   (the suites of python/, bridge/ and sim/)
# and CPU-heavy tests also carry the label `cpu`.
#
# Registering a suite:
#   add_test(NAME python.pytest COMMAND ...)
#   tarnlib_test_kind(python TESTS python.pytest [CPU])
# A GoogleTest program:
#   tarnlib_gtest(test_x KIND x [CPU_HEAVY "Suite.Case:Other.*"])
#
# Tests that only make sense in the plain build (packaging, documentation,
# programs that cannot load a sanitized library, timing benchmarks) are
# added only when TARNLIB_PLAIN_ONLY_TESTS is on, which it is unless
# TARNLIB_SANITIZE is set:
#   if(TARNLIB_PLAIN_ONLY_TESTS) ... endif()

set(TARNLIB_TEST_SLOTS_PER_CORE 16 CACHE STRING
  "ctest slots per core in scripts/test.sh; a CPU-heavy test takes one core's slots")

set(_tarnlib_plain_default ON)
if(TARNLIB_SANITIZE)
  set(_tarnlib_plain_default OFF)
endif()
option(TARNLIB_PLAIN_ONLY_TESTS "Register the tests that run in the plain build only (packaging, docs, examples, benchmarks)"
  ${_tarnlib_plain_default})

# tarnlib_test_kind(<kind> TESTS <name>... [CPU])
# Labels the tests with their kind; CPU marks them CPU-heavy.
function(tarnlib_test_kind kind)
  cmake_parse_arguments(arg "CPU" "" "TESTS" ${ARGN})
  if(NOT arg_TESTS)
    message(FATAL_ERROR "tarnlib_test_kind(${kind}): no TESTS given")
  endif()
  set(labels ${kind})
  set(processors 1)
  if(arg_CPU)
    list(APPEND labels cpu)
    set(processors ${TARNLIB_TEST_SLOTS_PER_CORE})
  endif()
  set_tests_properties(${arg_TESTS} PROPERTIES LABELS "${labels}" PROCESSORS ${processors})
endfunction()

# tarnlib_gtest(<target> KIND <kind> [CPU_HEAVY <gtest filter>] [TIMEOUT s]
#               [PROPERTIES <more test properties>...])
# Registers every case of a GoogleTest program as its own test. CPU_HEAVY
# names the cases (a --gtest_filter pattern: "Suite.Case:Suite2.*") that are
# CPU-heavy; "*" marks the whole program.
function(tarnlib_gtest target)
  cmake_parse_arguments(arg "" "KIND;CPU_HEAVY;TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT arg_KIND)
    message(FATAL_ERROR "tarnlib_gtest(${target}): no KIND given")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  set(common DISCOVERY_TIMEOUT 60)
  if(arg_CPU_HEAVY)
    gtest_discover_tests(${target} ${common} TEST_FILTER "${arg_CPU_HEAVY}" TEST_LIST ${target}_CPU_TESTS
      PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS ${arg_KIND} PROCESSORS ${TARNLIB_TEST_SLOTS_PER_CORE}
        ${arg_PROPERTIES})
    # A discovered test's properties cannot hold a list, so the second label
    # comes from a script that ctest reads after the discovered tests.
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${target}_cpu_labels.cmake)
    file(WRITE ${labels} "if(${target}_CPU_TESTS)
  set_tests_properties(\${${target}_CPU_TESTS} PROPERTIES LABELS \"${arg_KIND};cpu\")
elseif(DEFINED ${target}_CPU_TESTS)
  message(WARNING \"${target}: no test matches its CPU_HEAVY filter '${arg_CPU_HEAVY}' (renamed?)\")
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
    if(arg_CPU_HEAVY STREQUAL "*")
      return()
    endif()
    set(rest "*-${arg_CPU_HEAVY}")
  else()
    set(rest "*")
  endif()
  gtest_discover_tests(${target} ${common} TEST_FILTER "${rest}"
    PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${arg_KIND}" ${arg_PROPERTIES})
endfunction()
