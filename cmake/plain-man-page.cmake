# cmake -DMANDOC=<mandoc> -DINPUT=<page.1> -DOUTPUT=<page.txt> -P plain-man-page.cmake
# Renders a man page as plain ASCII text for readers on Windows: mandoc's
# terminal output without the backspaces it makes bold and underlined
# letters with, and with CR LF line ends.
execute_process(COMMAND "${MANDOC}" -T ascii -O width=78 "${INPUT}"
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc failed on ${INPUT}: ${status}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
