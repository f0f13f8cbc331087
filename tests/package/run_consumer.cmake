# Installs the built tree into a fresh prefix, then configures, builds and
# runs the consumer project against that prefix alone.
#   -DBUILD_DIR=<svcp build> -DWORK_DIR=<scratch> -DCONSUMER_DIR=<tests/package/consumer>
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(f include/svcp.h include/android/log.h include/scmn.h lib/cmake/svcp/svcpConfig.cmake
          lib/pkgconfig/svcp.pc bin/svcp-probe)
  if(NOT EXISTS "${prefix}/${f}" AND NOT (f STREQUAL "bin/svcp-probe" AND NOT EXPECT_PROBE))
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run(${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/consumer_cmake")
run("${WORK_DIR}/build/consumer_pkgconfig")
