# `cpack -G DEB` in the build folder makes one Debian package with
# everything the install has: the library, the headers, the CMake package,
# tarnlib.pc, the tools and the documentation.
set(CPACK_PACKAGE_NAME tarnlib)
set(CPACK_PACKAGE_VENDOR "tarnlib developers")
set(CPACK_PACKAGE_CONTACT "tarnlib developers <tarnlib@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# The run-time dependencies come from the programs and the library
# themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_PACKAGE_DESCRIPTION "tarnlib operates network video recorders, cameras and video encoders of \
one device family over their HTTP CGI interface. The package holds the shared library, its header, \
a CMake package and a pkg-config file, the kivara command-line tool and the kivara-sim simulated \
devices.")
# Without the debugging information: a fraction of the size.
set(CPACK_STRIP_FILES ON)
include(CPack)
