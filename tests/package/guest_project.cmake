# SPDX-License-Identifier: Apache-2.0
# svcp as a guest: a host project of its own (written here, in the test's
# folder) takes the tree through add_subdirectory(), then through
# FetchContent, and links svcp::svcp.  The host's own add_library() stays
# static (svcp sets no BUILD_SHARED_LIBS), its ctest holds its own test
# alone, its CPack package bears its own name, its install (svcp's
# SVCP_INSTALL off by default as a subproject) holds nothing of svcp, and
# its program calls the library.
#   -DSOURCE_DIR= -DWORK_DIR= -DGENERATOR= -DJOBS= -DCMAKE_ARGS=<joined with |>
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" CMAKE_ARGS "${CMAKE_ARGS}")
file(REMOVE_RECURSE "${WORK_DIR}")
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(host_project mode take_svcp)
  set(host "${WORK_DIR}/${mode}/host")
  set(build "${WORK_DIR}/${mode}/build")
  set(stage "${WORK_DIR}/${mode}/stage")

  file(WRITE "${host}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(hostapp VERSION 2.3.4 LANGUAGES C CXX)
include(CTest)
${take_svcp}
add_library(hostlib hostlib.c)
add_executable(hostapp main.c)
target_link_libraries(hostapp PRIVATE hostlib svcp::svcp)
add_test(NAME hostapp_maps_avc1 COMMAND hostapp)
install(TARGETS hostapp hostlib)
set(CPACK_PACKAGE_CONTACT \"host <host@example.invalid>\")
include(CPack)
")
  file(WRITE "${host}/hostlib.c" "int hostlib_answer(void) { return 104; }\n")
  file(WRITE "${host}/main.c" "#include <svcp.h>
int hostlib_answer(void);
int main(void) { return chk_fcc2mt(0x61766331u) == hostlib_answer() ? 0 : 1; }
")

  run("configuring the host" ${CMAKE_COMMAND} -S "${host}" -B "${build}" -G "${GENERATOR}" ${CMAKE_ARGS})
  run("building the host" ${CMAKE_COMMAND} --build "${build}" -j ${JOBS})

  set(faults "")
  # The host's library as CMake's default makes it, static; no BUILD_SHARED_LIBS
  # in its cache, and its BUILD_TESTING as CTest left it.
  if(NOT EXISTS "${build}/libhostlib.a" OR EXISTS "${build}/libhostlib.so")
    list(APPEND faults "the host's add_library() is not static")
  endif()
  file(STRINGS "${build}/CMakeCache.txt" cache REGEX "^(BUILD_SHARED_LIBS|BUILD_TESTING):")
  if(NOT cache STREQUAL "BUILD_TESTING:BOOL=ON")
    list(APPEND faults "the host's cache holds '${cache}', not BUILD_TESTING:BOOL=ON alone")
  endif()
  # Its ctest: its one test, which passes.
  run("listing the host's tests" ${CMAKE_CTEST_COMMAND} --test-dir "${build}" -N)
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${out}")
  if(NOT tests MATCHES "^Test +#1: hostapp_maps_avc1$")
    list(APPEND faults "the host's ctest lists '${tests}', not its own hostapp_maps_avc1 alone")
  endif()
  run("the host's test" ${CMAKE_CTEST_COMMAND} --test-dir "${build}" --output-on-failure)
  # Its CPack names its package.
  file(STRINGS "${build}/CPackConfig.cmake" name REGEX "^set\\(CPACK_PACKAGE_NAME ")
  if(NOT name STREQUAL "set(CPACK_PACKAGE_NAME \"hostapp\")")
    list(APPEND faults "the host's CPackConfig.cmake: '${name}'")
  endif()
  # Its install: the host's program and library, nothing of svcp.
  run("installing the host" ${CMAKE_COMMAND} -E env "DESTDIR=${stage}" ${CMAKE_COMMAND} --install "${build}" --prefix /usr)
  file(GLOB_RECURSE installed RELATIVE "${stage}" LIST_DIRECTORIES false "${stage}/*")
  list(SORT installed)
  if(NOT installed STREQUAL "usr/bin/hostapp;usr/lib/libhostlib.a")
    list(APPEND faults "the host installs '${installed}', not its own program and library alone")
  endif()

  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "svcp as a guest through ${mode}:\n  ${faults}")
  endif()
  message(STATUS "svcp as a guest through ${mode}: the host's library static, its one test, its CPack name, its install alone")
endfunction()

host_project(add_subdirectory "add_subdirectory(\"${SOURCE_DIR}\" svcp)")
host_project(FetchContent "include(FetchContent)
FetchContent_Declare(svcp SOURCE_DIR \"${SOURCE_DIR}\")
FetchContent_MakeAvailable(svcp)")
