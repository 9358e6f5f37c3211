# Regenerates one checked-in example report and fails when it differs from the file in
# examples/: the examples must stay what the generator writes today.
# Called with -DGENERATOR=... -DARGS="..." -DEXPECTED=... -DOUTPUT=...
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${GENERATOR}" ${args} --output "${OUTPUT}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_report ${ARGS} failed (${rc}): ${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${EXPECTED}"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${EXPECTED} is out of date; regenerate it with\n"
                      "  make_report ${ARGS} --output ${EXPECTED}")
endif()
