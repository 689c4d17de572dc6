# SPDX-License-Identifier: MIT
# Replays one scenario and compares its trace with the expected one.
# Run as: cmake -DREPLAY=... -DTRACE_DIFF=... -DSCENARIO=... -DEXPECTED=... -DACTUAL=...
#   -P check_trace.cmake
foreach(var REPLAY TRACE_DIFF SCENARIO EXPECTED ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_trace.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE "${ACTUAL}")
execute_process(
  COMMAND "${REPLAY}" --trace "${ACTUAL}" "${SCENARIO}"
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "brelvane-replay exited with ${status}: ${errors}")
endif()

# The lines are long: the first difference is named by its frame and field.
execute_process(
  COMMAND "${TRACE_DIFF}" "${EXPECTED}" "${ACTUAL}"
  RESULT_VARIABLE differs
  OUTPUT_VARIABLE delta
  ERROR_VARIABLE delta)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "the trace differs from ${EXPECTED}: ${delta}")
endif()
