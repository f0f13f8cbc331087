# SPDX-License-Identifier: Apache-2.0
# Compares a library's ABI (exported functions and variables, and the size,
# member offsets and member types of every record they reach) with the
# committed baseline.  Any difference, harmless ones included, fails: the
# records are the device's and may not move.
if(NOT ABIDIFF)
  message(FATAL_ERROR "abidiff not found: install abigail-tools (scripts/bootstrap does)")
endif()
set(headers "")
foreach(dir IN LISTS HEADERS)
  list(APPEND headers --headers-dir2 ${dir})
endforeach()
execute_process(COMMAND ${ABIDIFF} --harmless --drop-private-types ${headers} ${BASELINE} ${LIB}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ABI of ${LIB} differs from ${BASELINE} (abidiff ${rc}):\n${out}${err}\n"
                      "If the change is intended, regenerate with tests/abi/update_baselines.sh.")
endif()
message(STATUS "${LIB}: ABI matches ${BASELINE}")
