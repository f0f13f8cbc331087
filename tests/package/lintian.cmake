# SPDX-License-Identifier: Apache-2.0
# The install as Debian packages (cpack -G DEB, one package per component)
# and what lintian says of them: it fails on any error or warning but those
# of the metadata a distribution's own debian/ folder and debhelper supply
# (the copyright and changelog files, compressed manual pages, the ldconfig
# trigger in place of CPack's maintainer scripts), which are suppressed.
# Registered only where lintian is found (skipped otherwise).
#   -DCPACK_CONFIG=<CPackConfig.cmake> -DWORK_DIR= -DLINTIAN=<lintian>
cmake_minimum_required(VERSION 3.25)
set(metadata no-copyright-file no-changelog uncompressed-manual-page lacks-ldconfig-trigger maintscript-calls-ldconfig)
list(JOIN metadata "," metadata)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "CPACK_PACKAGE_DIRECTORY=${WORK_DIR}"
                        cpack -G DEB --config "${CPACK_CONFIG}" -B "${WORK_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed:\n${out}\n${err}")
endif()
file(GLOB packages "${WORK_DIR}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "cpack made ${count} packages, not runtime, development and tool: ${packages}")
endif()
execute_process(COMMAND "${LINTIAN}" --tag-display-limit 0 --fail-on error,warning --suppress-tags "${metadata}"
                        ${packages}
                RESULT_VARIABLE rc OUTPUT_VARIABLE tags ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian (exit ${rc}):\n${tags}\n${err}")
endif()
message(STATUS "lintian on ${count} packages, no error or warning but the distribution's metadata:\n${tags}")
