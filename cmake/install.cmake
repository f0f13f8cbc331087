# SPDX-License-Identifier: Apache-2.0
# The install rules of the library (SVCP_INSTALL), included by the top-level
# CMakeLists.txt once the library target is made.
# Installed package: the library and svcp.h, a CMake package giving
# svcp::svcp, and svcp.pc; the stand-ins (platform/) in their own folder.
# Components: runtime (the shared libraries), development (headers, the
# libsvcp.so link, libsvcp.a, the CMake package, svcp.pc) and tool
# (svcp-probe, its manual page and completion).
include(CMakePackageConfigHelpers)
install(TARGETS svcp EXPORT svcpTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/svcp.h ${CMAKE_CURRENT_BINARY_DIR}/include/svcp_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
# One export file per kind, so a static install beside a shared one adds to
# the package instead of replacing it; svcpConfig.cmake picks one.
if(svcp_type STREQUAL "SHARED_LIBRARY")
  set(svcp_kind shared)
else()
  set(svcp_kind static)
endif()
install(EXPORT svcpTargets NAMESPACE svcp:: FILE svcpTargets-${svcp_kind}.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/svcp COMPONENT development)
configure_package_config_file(cmake/svcpConfig.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/svcpConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/svcp)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/svcpConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/svcpConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/svcpConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/svcp COMPONENT development)
# svcp.pc names its prefix as the install gives it (--prefix included), so
# pkg-config can tell a system folder and leave it out.
if(svcp_type STREQUAL "STATIC_LIBRARY")
  if(SVCP_INSTALL_STANDINS)
    set(svcp_pc_platform "-L<libdir>/svcp -lscmn")
    if(SVCP_LIBLOG_USED STREQUAL "PLATFORM")
      # Outside the linker's path; where the program finds it when it runs
      # (a run path of its own, the loader's path) is the program's choice.
      string(APPEND svcp_pc_platform " -L${SVCP_PLATFORM_LOG_DIR}")
    endif()
    string(APPEND svcp_pc_platform " -llog")
  else()
    set(svcp_pc_platform "-lscmn -llog")
  endif()
  set(svcp_pc_libs_private "Libs.private: ${svcp_pc_platform} -lstdc++ -lm")
endif()
install(CODE "
  set(svcp_pc_template \"${CMAKE_CURRENT_SOURCE_DIR}/cmake/svcp.pc.in\")
  set(svcp_pc_output \"${CMAKE_CURRENT_BINARY_DIR}/installed/svcp.pc\")
  set(svcp_pc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
  set(svcp_pc_includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(svcp_pc_version \"${PROJECT_VERSION}\")
  set(svcp_pc_url \"${PROJECT_HOMEPAGE_URL}\")
  set(svcp_pc_description \"${PROJECT_DESCRIPTION}\")
  set(svcp_pc_libs_private \"${svcp_pc_libs_private}\")" COMPONENT development)
install(SCRIPT cmake/install_pc.cmake COMPONENT development)
