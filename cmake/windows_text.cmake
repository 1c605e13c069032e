# A text file of the Windows zip, with CR LF line ends (for Notepad and the
# DOS tools of a board):
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DGROFF=groff] -P windows_text.cmake
# With GROFF, INPUT is a manual page, set as plain text: grotty's -c -b -o
# -u leave no escape sequences and no overstriking, only the characters.
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "groff failed on ${INPUT}: ${status} ${errors}")
  endif()
else()
  file(READ ${INPUT} text)
  string(REPLACE "\r\n" "\n" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
