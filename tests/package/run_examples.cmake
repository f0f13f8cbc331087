# SPDX-License-Identifier: Apache-2.0
# Installs the built tree into a fresh prefix, checks what lies where, then
# builds examples/ against that prefix alone, with CMake and with its
# pkg-config Makefile, and runs both.
#   -DBUILD_DIR=<svcp build> -DWORK_DIR=<scratch> -DEXAMPLES_DIR=<examples/> -DCXX=<compiler> -DCC=<C compiler>
#   -DEXPECT_PROBE=ON|OFF -DSTANDINS=ON|OFF -DLIBLOG=PLATFORM|STANDIN
#   -DPLATFORM_DIR=<the stand-ins' build folder, the platform's libraries when they are not installed>
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  cmake_parse_arguments(R "" "STDOUT;STDERR;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT R_WORKING_DIRECTORY)
    set(R_WORKING_DIRECTORY "${WORK_DIR}")
  endif()
  execute_process(COMMAND ${R_COMMAND} WORKING_DIRECTORY "${R_WORKING_DIRECTORY}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${R_COMMAND}\n${out}\n${err}")
  endif()
  if(R_STDOUT)
    set(${R_STDOUT} "${out}" PARENT_SCOPE)
  endif()
  if(R_STDERR)
    set(${R_STDERR} "${err}" PARENT_SCOPE)
  endif()
endfunction()

file(MAKE_DIRECTORY "${WORK_DIR}")
run(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# Everything installed bears the project's name; the stand-ins lie in their
# private folders or, left out, nowhere.
file(GLOB_RECURSE installed RELATIVE "${prefix}" LIST_DIRECTORIES false "${prefix}/*")
foreach(f IN LISTS installed)
  if(NOT f MATCHES "svcp")
    message(FATAL_ERROR "installed under a generic name: ${f}")
  endif()
endforeach()
set(expected include/svcp.h lib/libsvcp.so lib/cmake/svcp/svcpConfig.cmake lib/pkgconfig/svcp.pc)
set(absent lib/liblog.so lib/libscmn.so include/android/log.h include/scmn.h)
if(EXPECT_PROBE)
  list(APPEND expected bin/svcp-probe)
endif()
if(STANDINS)
  list(APPEND expected lib/svcp/libscmn.so include/svcp/scmn.h)
  if(LIBLOG STREQUAL "STANDIN")
    list(APPEND expected lib/svcp/liblog.so include/svcp/android/log.h)
  else()
    list(APPEND absent lib/svcp/liblog.so include/svcp/android/log.h)
  endif()
else()
  list(APPEND absent lib/svcp include/svcp)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f IN LISTS absent)
  if(EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "installed, but should not be: ${f}")
  endif()
endforeach()

# Without the stand-ins, the platform's own libraries come from the loader's
# path, here the build's stand-ins in their place.
if(NOT STANDINS)
  set(ENV{LD_LIBRARY_PATH} "${PLATFORM_DIR}")
endif()
if(EXPECT_PROBE)
  run(COMMAND "${prefix}/bin/svcp-probe" --caps)
endif()

# What the example must print, and the refusal line as liblog writes it:
# "P/TAG: text" (the stand-in) or "TAG P date time pid tid text" (the platform's).
set(expected_stdout
  "H.264 High: result 0 (playable), 1920x1080, profile 100, level 40, sar 1:1, interlaced 0\n"
  "H.264 High 4:2:2: result -108 (refused, see the log), 1280x720, profile 122, level 31, sar 1:1, interlaced 0\n"
  "AAC: result 0, audio object type 2, 48000 Hz, channels 2\n"
  "H.264 largest picture: result 0, 4096x2160\n")
string(CONCAT expected_stdout ${expected_stdout})
set(refusal "(I/MM_SPEC_CHK: |MM_SPEC_CHK I [^\n]* )H264: not supported profile=122\n")
function(check_example what exe)
  run(COMMAND "${exe}" STDOUT out STDERR err)
  if(NOT out STREQUAL expected_stdout)
    message(FATAL_ERROR "${what}: printed\n${out}\ninstead of\n${expected_stdout}")
  endif()
  if(NOT err MATCHES "${refusal}")
    message(FATAL_ERROR "${what}: no refusal line in its log output:\n${err}")
  endif()
  message(STATUS "${what}:\n${out}${err}")
endfunction()

run(COMMAND ${CMAKE_COMMAND} -S "${EXAMPLES_DIR}" -B "${WORK_DIR}/cmake" "-DCMAKE_PREFIX_PATH=${prefix}"
            "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_C_COMPILER=${CC}" -DCMAKE_BUILD_TYPE=Release)
run(COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/cmake")
check_example("examples/ through find_package(svcp)" "${WORK_DIR}/cmake/svcp_example")
check_example("examples/ in C through find_package(svcp)" "${WORK_DIR}/cmake/svcp_example_c")

file(MAKE_DIRECTORY "${WORK_DIR}/make")
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run(COMMAND make -f "${EXAMPLES_DIR}/Makefile" "CXX=${CXX}" "CC=${CC}" WORKING_DIRECTORY "${WORK_DIR}/make")
if(STANDINS)
  set(ENV{LD_LIBRARY_PATH} "${prefix}/lib")
else()
  set(ENV{LD_LIBRARY_PATH} "${prefix}/lib:${PLATFORM_DIR}")
endif()
check_example("examples/Makefile through pkg-config" "${WORK_DIR}/make/svcp_example")
check_example("examples/Makefile in C through pkg-config" "${WORK_DIR}/make/svcp_example_c")
