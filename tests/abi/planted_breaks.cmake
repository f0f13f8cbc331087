# SPDX-License-Identifier: Apache-2.0
# The ABI guard is seen to fail: a copy of the tree, built as a distribution
# builds it (CMAKE_BUILD_TYPE=None, its own -g), first as it is (every
# guard test passes), then with one break of the fixed interface planted in
# svcp.h at a time, each of which must fail the guard tests named beside it:
#   two members of SVidConfigParserOut swapped   the layout pin, libabigail
#   a member's type changed                      the layout pin, libabigail
#   a result code renumbered                     the constants' pin
#   -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DJOBS= -DCMAKE_ARGS=<joined with |>
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" CMAKE_ARGS "${CMAKE_ARGS}")
set(src "${WORK_DIR}/src")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${src}")
include("${CMAKE_CURRENT_LIST_DIR}/../package/copy_tree.cmake")
copy_source_tree("${SOURCE_DIR}" "${src}")
file(READ "${src}/include/svcp.h" pristine)

set(guard_tests test_abi_libsvcp test_abi_libscmn AbiLayout.EveryRecordMemberAsPinned AbiLayout.EveryConstantAsPinned)
list(JOIN guard_tests "|" guard_regex)
string(REPLACE "." "\\." guard_regex "^(${guard_regex})$")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed:\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S "${src}" -B "${build}" -G "${GENERATOR}" ${CMAKE_ARGS} -DCMAKE_BUILD_TYPE=None
    -DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g -DBUILD_TESTING=ON -DSVCP_BUILD_TOOLS=OFF -DSVCP_BUILD_PYTHON=OFF
    -DSVCP_TEST_PACKAGING=OFF)

# plant(NAME <what> [FROM <text> TO <text>] EXPECT <tests that must fail>)
# builds the copy with svcp.h so changed and runs the guard's tests; those
# EXPECTed fail, the others pass.  FROM and TO write ; as @ (an argument
# list would split at it).
set(report "")
function(plant)
  cmake_parse_arguments(P "" "NAME;FROM;TO" "EXPECT" ${ARGN})
  set(header "${pristine}")
  if(DEFINED P_FROM)
    string(REPLACE "@" ";" from "${P_FROM}")
    string(REPLACE "@" ";" to "${P_TO}")
    string(REPLACE "${from}" "${to}" header "${pristine}")
    if(header STREQUAL pristine)
      message(FATAL_ERROR "${P_NAME}: svcp.h has no '${from}' to change")
    endif()
  endif()
  file(WRITE "${src}/include/svcp.h" "${header}")
  run(${CMAKE_COMMAND} --build "${build}" -j ${JOBS} --target svcp scmn test_header_views)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -R "${guard_regex}" --output-on-failure
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(failed "")
  set(ran "")
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    if(line MATCHES "Test +#[0-9]+: ([^ ]+) [. ]*\\**([A-Za-z]+)")
      list(APPEND ran "${CMAKE_MATCH_1}")
      if(NOT CMAKE_MATCH_2 STREQUAL "Passed")
        list(APPEND failed "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  list(SORT ran)
  set(all ${guard_tests})
  list(SORT all)
  if(NOT "${ran}" STREQUAL "${all}")
    message(FATAL_ERROR "${P_NAME}: the guard's tests ran as '${ran}', not '${all}':\n${out}\n${err}")
  endif()
  list(SORT failed)
  set(expected ${P_EXPECT})
  list(SORT expected)
  if(NOT "${failed}" STREQUAL "${expected}")
    message(FATAL_ERROR "${P_NAME}: failed '${failed}', expected to fail '${expected}':\n${out}\n${err}")
  endif()
  if(NOT failed)
    set(failed "none")
  endif()
  list(JOIN failed ", " failed)
  set(report "${report}\n  ${P_NAME}: fails ${failed}" PARENT_SCOPE)
endfunction()

plant(NAME "svcp.h as it is")
plant(NAME "SVidConfigParserOut.profile and .level swapped"
  FROM "    uint32_t profile@\n    uint32_t level@\n    uint32_t fourcc_flag@"
  TO "    uint32_t level@\n    uint32_t profile@\n    uint32_t fourcc_flag@"
  EXPECT test_abi_libsvcp AbiLayout.EveryRecordMemberAsPinned)
plant(NAME "SAudConfigParserOut.channels made int32_t"
  FROM "    uint32_t sample_rate@\n    uint32_t channels@" TO "    uint32_t sample_rate@\n    int32_t channels@"
  EXPECT test_abi_libsvcp AbiLayout.EveryRecordMemberAsPinned)
plant(NAME "SVCP_REFUSED renumbered -108 to -118"
  FROM "SVCP_REFUSED = -108," TO "SVCP_REFUSED = -118,"
  EXPECT AbiLayout.EveryConstantAsPinned)
file(WRITE "${src}/include/svcp.h" "${pristine}")
message(STATUS "the ABI guard in a None build with -g:${report}")
