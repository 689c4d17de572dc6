# SPDX-License-Identifier: MIT
# Replays one scenario and compares its trace with the expected one.
# Run as: cmake -DREPLAY=... -DSCENARIO=... -DEXPECTED=... -DACTUAL=... -P check_trace.cmake
foreach(var REPLAY SCENARIO EXPECTED ACTUAL)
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

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E compare_files --ignore-eol "${EXPECTED}" "${ACTUAL}"
  RESULT_VARIABLE differs)
if(differs)
  # Show where the traces part; the lines are long, so a unified diff is the
  # clearest picture.
  find_program(DIFF diff)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${EXPECTED}" "${ACTUAL}" OUTPUT_VARIABLE delta)
  endif()
  message(FATAL_ERROR "the trace differs from ${EXPECTED}:\n${delta}")
endif()
