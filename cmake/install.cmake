include(CMakePackageConfigHelpers)

install(TARGETS tarnlib EXPORT tarnlibTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kivara)
install(EXPORT tarnlibTargets NAMESPACE tarnlib:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarnlib)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/tarnlibConfig.cmake.in
  ${PROJECT_BINARY_DIR}/tarnlibConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarnlib)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tarnlibConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tarnlibConfig.cmake ${PROJECT_BINARY_DIR}/tarnlibConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tarnlib)

# pkg-config file, with the directories taken from the install layout.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TARNLIB_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(TARNLIB_PC_LIBDIR "\${exec_prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(TARNLIB_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(TARNLIB_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnlib.pc.in ${PROJECT_BINARY_DIR}/tarnlib.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tarnlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
