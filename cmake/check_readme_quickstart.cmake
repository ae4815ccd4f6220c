# Runs the shell blocks of the README's "Quick start" as they stand, one
# after the other in one shell with -e, in a folder that stands for a fresh
# clone: every entry of the source tree, and as build/ this test's build
# folder, already built (so ./scripts/debs.sh only makes the packages). The
# packages are installed into the machine as the README says and removed
# again at the end; the program's output must show the lines the README
# shows after the blocks. Needs root (or sudo without a password); skipped,
# with a message, without it or when tarnlib's packages are installed
# already.
# -DSOURCE_DIR -DBINARY_DIR -DWORK_DIR -DPACKAGES=<package;...>
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Quick start\n" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md has no \"## Quick start\" section")
endif()
string(SUBSTRING "${readme}" ${at} -1 section)
string(SUBSTRING "${section}" 1 -1 section)
string(FIND "${section}" "\n## " end)
string(SUBSTRING "${section}" 0 ${end} section)

# The blocks: ```sh ones are run, the ```text one is the output they give.
set(script "")
set(expected "")
set(count 0)
while(section MATCHES "```(sh|text)\n")
  set(kind ${CMAKE_MATCH_1})
  string(FIND "${section}" "```${kind}\n" begin)
  string(LENGTH "```${kind}\n" skip)
  math(EXPR begin "${begin} + ${skip}")
  string(SUBSTRING "${section}" ${begin} -1 section)
  string(FIND "${section}" "```\n" stop)
  string(SUBSTRING "${section}" 0 ${stop} block)
  math(EXPR stop "${stop} + 4")
  string(SUBSTRING "${section}" ${stop} -1 section)
  if(kind STREQUAL "sh")
    string(APPEND script "${block}")
    math(EXPR count "${count} + 1")
  else()
    string(APPEND expected "${block}")
  endif()
endwhile()
if(count EQUAL 0 OR expected STREQUAL "")
  message(FATAL_ERROR "the README's quick start has no ```sh blocks or no ```text output")
endif()

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
string(CONCAT preamble "set -euo pipefail\n# The simulator of the blocks, should one fail before it is stopped.\n"
  "trap 'jobs -p | xargs -r kill 2>/dev/null || true' EXIT\n")
if(uid STREQUAL "0")
  find_program(SUDO sudo)
  if(NOT SUDO)
    # Root needs no sudo; a fresh machine may not have it.
    string(APPEND preamble "sudo() { \"$@\"; }\n")
  endif()
else()
  execute_process(COMMAND sudo -n true RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(STATUS "readme quick start skipped: it installs packages, which needs root or sudo without a password")
    return()
  endif()
endif()
# One test at a time on a machine installs tarnlib's packages.
file(LOCK /tmp/tarnlib-debian-packages.lock GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  message(FATAL_ERROR "another check holds /tmp/tarnlib-debian-packages.lock: ${locked}")
endif()
foreach(package IN LISTS PACKAGES)
  execute_process(COMMAND dpkg-query -W -f=\${Status} ${package} OUTPUT_VARIABLE status ERROR_QUIET)
  if(status MATCHES "installed")
    message(STATUS "readme quick start skipped: ${package} is installed on this machine")
    return()
  endif()
endforeach()

# The clone: the source tree's entries, with this build as build/.
file(REMOVE_RECURSE ${WORK_DIR})
set(clone ${WORK_DIR}/tarnlib)
file(MAKE_DIRECTORY ${clone})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^build")
    file(CREATE_LINK ${SOURCE_DIR}/${entry} ${clone}/${entry} SYMBOLIC)
  endif()
endforeach()
file(CREATE_LINK ${BINARY_DIR} ${clone}/build SYMBOLIC)
file(WRITE ${WORK_DIR}/quickstart.sh "${preamble}${script}")
# apt-get waits for another package tool instead of failing at once.
file(WRITE ${WORK_DIR}/apt.conf "DPkg::Lock::Timeout \"300\";\n")

execute_process(COMMAND env APT_CONFIG=${WORK_DIR}/apt.conf DEBIAN_FRONTEND=noninteractive
    bash ${WORK_DIR}/quickstart.sh
  WORKING_DIRECTORY ${clone} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND dpkg --purge ${PACKAGES} RESULT_VARIABLE purge_rc OUTPUT_VARIABLE purge_out
  ERROR_VARIABLE purge_err)
file(LOCK /tmp/tarnlib-debian-packages.lock RELEASE)

if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the quick start failed (${rc}); ${WORK_DIR}/quickstart.sh:\n${out}\n${err}")
endif()
if(NOT purge_rc EQUAL 0)
  message(FATAL_ERROR "dpkg --purge ${PACKAGES} failed: ${purge_out}\n${purge_err}")
endif()
# Each line the README shows, a date and time standing for any.
string(REPLACE "\n" ";" lines "${expected}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "([][().*+?^$|\\\\])" "\\\\\\1" pattern "${line}")
  string(REGEX REPLACE "[0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"
    "[0-9]+/[0-9]+/[0-9]+ +[0-9]+:[0-9]+:[0-9]+" pattern "${pattern}")
  if(NOT out MATCHES "(^|\n)${pattern}\n")
    message(FATAL_ERROR "the quick start did not print \"${line}\" as the README shows; it printed:\n${out}")
  endif()
endforeach()
string(REGEX MATCH "[^\n]*\n[^\n]*\n[^\n]*\n?$" tail "${out}")
message(STATUS "the quick start ran; it ended with:\n${tail}")
file(REMOVE_RECURSE ${WORK_DIR})
