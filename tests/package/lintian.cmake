# SPDX-License-Identifier: Apache-2.0
# The install as Debian packages (cpack -G DEB, one package per component)
# and what lintian says of them.  Any tag fails but those of the metadata a
# distribution's own debian/ folder and debhelper supply: the copyright
# and changelog files, compressed manual pages, the ldconfig trigger (in
# place of CPack's maintainer scripts).  Skipped without lintian.
#   -DCPACK_CONFIG=<CPackConfig.cmake> -DWORK_DIR= -DLINTIAN=<lintian, may be empty>
cmake_minimum_required(VERSION 3.25)
if(NOT LINTIAN)
  message(STATUS "lintian not found: skipped")
  return()
endif()
set(allowed no-copyright-file no-changelog uncompressed-manual-page lacks-ldconfig-trigger maintscript-calls-ldconfig
    # The stand-in libscmn.so calls nothing, not even libc, as the device's
    # library it stands for (its ABI baseline holds no DT_NEEDED).
    shared-library-lacks-prerequisites)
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
execute_process(COMMAND "${LINTIAN}" --tag-display-limit 0 ${packages} OUTPUT_VARIABLE tags ERROR_VARIABLE err)
string(REPLACE "\n" ";" tags "${tags}")
set(unexpected "")
foreach(line IN LISTS tags)
  if(line MATCHES "^[EW]: [^:]+: ([a-z0-9-]+)" AND NOT CMAKE_MATCH_1 IN_LIST allowed)
    list(APPEND unexpected "${line}")
  endif()
endforeach()
list(JOIN tags "\n" tags)
if(unexpected)
  list(JOIN unexpected "\n  " unexpected)
  message(FATAL_ERROR "lintian:\n  ${unexpected}\n(all it said:\n${tags}\n${err})")
endif()
message(STATUS "lintian on ${count} packages, no tag but the distribution's metadata:\n${tags}")
