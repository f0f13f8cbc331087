# SPDX-License-Identifier: Apache-2.0
# Compares a library's ABI (exported functions and variables, and the size,
# member offsets and member types of every record they reach) with the
# committed baseline, with no filter on the built library's side: any
# difference, harmless ones included, fails, for the records are the
# device's and may not move.
#   -DABIDIFF=<abidiff> -DLIB=<the built library> -DBASELINE=<its .abi>
execute_process(COMMAND ${ABIDIFF} --harmless ${BASELINE} ${LIB}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ABI of ${LIB} differs from ${BASELINE} (abidiff ${rc}):\n${out}${err}\n"
                      "If the change is intended, regenerate with tests/abi/update_baselines.sh.")
endif()
message(STATUS "${LIB}: ABI matches ${BASELINE}")
