# SPDX-License-Identifier: MIT
# Installs the public headers, the library, the plug-ins (lib/morva/), a CMake
# package giving morva::morva and MORVA_PLUGIN_DIR, a pkg-config file with a
# plugindir variable, and the licence and README (share/doc/morva/).
include(CMakePackageConfigHelpers)

# The library needs nothing beside it; a run path would only point out of
# the tree it is installed in.
set_target_properties(morva_r_linux PROPERTIES INSTALL_RPATH "")

install(TARGETS morva_r_linux EXPORT morvaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Headers under an internal/ folder serve the library's own sources only
# (they pull in GL and X11 headers and expose private records): never installed.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/morva/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morva
  FILES_MATCHING PATTERN "*.h"
  PATTERN "internal" EXCLUDE)

install(EXPORT morvaTargets
  NAMESPACE morva::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/morvaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/morvaConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR MORVA_INSTALL_PLUGINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/morvaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/morvaConfig.cmake ${PROJECT_BINARY_DIR}/morvaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva)

# The .pc file finds its prefix from its own location, so an installed
# tree can be moved.
file(RELATIVE_PATH MORVA_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/morva.pc.in ${PROJECT_BINARY_DIR}/morva.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/morva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
