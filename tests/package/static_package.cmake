# SPDX-License-Identifier: Apache-2.0
# The tree built with BUILD_SHARED_LIBS=OFF (libsvcp.a, the stand-ins static),
# installed and checked as run_examples.cmake checks the shared one: the
# examples link it through the CMake package and through pkg-config --static
# and need no shared svcp library.
#   -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DJOBS= -DCMAKE_ARGS=<joined with |: the sub-build's options>
#   and run_examples.cmake's -DEXAMPLES_DIR -DCXX -DCC -DPREFIX -DLIBDIR ... -DIMPLICIT_DIRS
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" CMAKE_ARGS "${CMAKE_ARGS}")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${build}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" ${CMAKE_ARGS}
                  -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DSVCP_BUILD_TOOLS=OFF -DSVCP_BUILD_PYTHON=OFF -DSVCP_LIBLOG=STANDIN
                  -DSVCP_INSTALL_STANDINS=ON
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the static build failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${build}" -j ${JOBS} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the static library failed:\n${out}\n${err}")
endif()

set(BUILD_DIR "${build}")
set(WORK_DIR "${WORK_DIR}/package")
set(SHARED OFF)
set(EXPECT_PROBE OFF)
set(EXPECT_PYTHON OFF)
set(STANDINS ON)
set(LIBLOG STANDIN)
include("${CMAKE_CURRENT_LIST_DIR}/run_examples.cmake")
