# SPDX-License-Identifier: Apache-2.0
# The tree built with BUILD_SHARED_LIBS=OFF (libsvcp.a, the stand-ins static),
# installed and checked as run_examples.cmake checks the shared one: the
# examples link it through the CMake package and through pkg-config --static
# and need no shared svcp library.  Then the shared build of the test's own
# tree is installed beside it, into the same stage: the CMake package holds
# both, and a consumer gets the one it asks for (svcp_SHARED_LIBS,
# BUILD_SHARED_LIBS) or else the shared one.
#   -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DJOBS= -DCMAKE_ARGS=<joined with |: the sub-build's options>
#   -DSHARED_BUILD_DIR=<the shared build to install beside it>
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

# The shared build beside the static one.
set(ENV{DESTDIR} "${stage}")
run(COMMAND ${CMAKE_COMMAND} --install "${SHARED_BUILD_DIR}")
unset(ENV{DESTDIR})
foreach(kind shared static)
  if(NOT EXISTS "${stage}${full_LIBDIR}/cmake/svcp/svcpTargets-${kind}.cmake")
    message(FATAL_ERROR "the package lacks svcpTargets-${kind}.cmake after both installs")
  endif()
endforeach()
# The shared build's platform libraries where it installed none.
set(ENV{LD_LIBRARY_PATH} "${stage}${full_LIBDIR}:${PLATFORM_DIR}")
foreach(choice "shared:" "static:-Dsvcp_SHARED_LIBS=OFF" "static:-DBUILD_SHARED_LIBS=OFF" "shared:-Dsvcp_SHARED_LIBS=ON")
  string(REPLACE ":" ";" choice "${choice}")
  list(GET choice 0 kind)
  list(LENGTH choice n)
  set(option "")
  if(n GREATER 1)
    list(GET choice 1 option)
  endif()
  set(build "${WORK_DIR}/both-${kind}${option}")
  run(COMMAND ${CMAKE_COMMAND} -S "${EXAMPLES_DIR}" -B "${build}" "-DCMAKE_PREFIX_PATH=${stage}${PREFIX}"
              "-Dsvcp_DIR=${stage}${full_LIBDIR}/cmake/svcp" ${option}
              "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}" -DCMAKE_BUILD_TYPE=Release)
  run(COMMAND ${CMAKE_COMMAND} --build "${build}")
  run(COMMAND readelf -dW "${build}/svcp_example" STDOUT dynamic)
  string(REGEX MATCH "NEEDED[^\n]*libsvcp\\.so\\.1" needs_shared "${dynamic}")
  if((kind STREQUAL "shared" AND NOT needs_shared) OR (kind STREQUAL "static" AND needs_shared))
    message(FATAL_ERROR "both installed, find_package(svcp) ${option} did not give the ${kind} library:\n${dynamic}")
  endif()
  string(COMPARE EQUAL "${kind}" "shared" SHARED)
  check_example("examples/ with both installed, ${option} (${kind})" "${build}/svcp_example")
endforeach()
