# SPDX-License-Identifier: Apache-2.0
# A consumer cross-built with the same toolchain file finds the cross build's
# install through a find root alone (-DCMAKE_FIND_ROOT_PATH=<install>, no
# svcp_DIR): examples/ built against the installed stage and run under the
# emulator.
#   -DBUILD_DIR= -DWORK_DIR= -DEXAMPLES_DIR= -DTOOLCHAIN_FILE= -DPREFIX= -DLIBDIR= -DEMULATOR=<joined with |>
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(stage "${WORK_DIR}/stage")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("installing the cross build" ${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${BUILD_DIR}")
run("configuring the consumer" ${CMAKE_COMMAND} -S "${EXAMPLES_DIR}" -B "${WORK_DIR}/build"
    "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}" "-DCMAKE_FIND_ROOT_PATH=${stage}" -DCMAKE_BUILD_TYPE=Release)
run("building the consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
if(IS_ABSOLUTE "${LIBDIR}")
  set(libdir "${stage}${LIBDIR}")
else()
  set(libdir "${stage}${PREFIX}/${LIBDIR}")
endif()
foreach(example svcp_example svcp_example_c)
  run("${example} under ${EMULATOR}" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}"
      ${EMULATOR} "${WORK_DIR}/build/${example}")
  if(NOT out MATCHES "H.264 High: result 0 \\(playable\\), 1920x1080")
    message(FATAL_ERROR "${example} printed:\n${out}")
  endif()
endforeach()
message(STATUS "the cross consumer found the package under its find root and ran:\n${out}")
