# The install: components "library" (the shared library), "development"
# (headers, the link name, the static library, the CMake package and
# tarnlib.pc), "tools" (kivara, kivara-sim, their manual pages and shell
# completion) and "docs" (README, CHANGELOG, LICENSE, the API reference). Every file finds the others relative to itself, so an install
# tree can be moved as a whole.
include(CMakePackageConfigHelpers)

set(TARNLIB_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tarnlib)

install(TARGETS tarnlib EXPORT tarnlibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kivara COMPONENT development)
install(EXPORT tarnlibTargets NAMESPACE tarnlib:: DESTINATION ${TARNLIB_CMAKE_DIR} COMPONENT development)
if(TARGET tarnlib_static)
  install(TARGETS tarnlib_static EXPORT tarnlibStaticTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  install(EXPORT tarnlibStaticTargets NAMESPACE tarnlib:: DESTINATION ${TARNLIB_CMAKE_DIR} COMPONENT development)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tarnlibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tarnlibConfig.cmake INSTALL_DESTINATION ${TARNLIB_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarnlibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarnlibConfig.cmake ${PROJECT_BINARY_DIR}/tarnlibConfigVersion.cmake
  DESTINATION ${TARNLIB_CMAKE_DIR} COMPONENT development)

# tarnlib.pc names its prefix relative to its own folder (${pcfiledir}), so
# it stays right whatever --prefix the install is given and wherever the
# tree is moved. An absolute library or include folder is kept as given.
set(TARNLIB_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TARNLIB_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up /prefix/${TARNLIB_PC_DIR} /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(TARNLIB_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(TARNLIB_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(TARNLIB_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnlib.pc.in ${PROJECT_BINARY_DIR}/tarnlib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnlib.pc DESTINATION ${TARNLIB_PC_DIR} COMPONENT development)

# The documents, also in the Debian package's documentation folder.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright COMPONENT docs)

# Installed programs find the library in the install's own library folder.
file(RELATIVE_PATH TARNLIB_BIN_TO_LIB /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TARNLIB_TOOL_RPATH "${CMAKE_INSTALL_LIBDIR}")
else()
  set(TARNLIB_TOOL_RPATH "$ORIGIN/${TARNLIB_BIN_TO_LIB}")
endif()
