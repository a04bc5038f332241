# cmake -DINPUT=<file> -DOUTPUT=<file.gz> -P gzip-file.cmake
# Compresses INPUT into OUTPUT as Debian packages want their man pages and
# changelogs: the best compression, and no name or time stamp in the gzip
# header, so the same input always gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
endif()
