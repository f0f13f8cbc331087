# SPDX-License-Identifier: Apache-2.0
# Part of the install (cmake --install): writes svcp.pc for the prefix this
# install goes to, absolute as pkg-config wants it to tell system folders,
# and installs it.  The build sets the svcp_pc_* variables before.
set(svcp_pc_prefix "${CMAKE_INSTALL_PREFIX}")
foreach(dir libdir includedir)
  if(IS_ABSOLUTE "${svcp_pc_${dir}}")
    set(svcp_pc_${dir}_path "${svcp_pc_${dir}}")
  else()
    set(svcp_pc_${dir}_path "\${prefix}/${svcp_pc_${dir}}")
  endif()
endforeach()
cmake_path(ABSOLUTE_PATH svcp_pc_libdir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" OUTPUT_VARIABLE svcp_pc_libdir_full)
string(REPLACE "<libdir>" "\${libdir}" svcp_pc_libs_private "${svcp_pc_libs_private}")
configure_file("${svcp_pc_template}" "${svcp_pc_output}" @ONLY)
file(INSTALL DESTINATION "${svcp_pc_libdir_full}/pkgconfig" TYPE FILE FILES "${svcp_pc_output}")
