# Makes the man page of pelmora-trace from its --help with help2man, then moves the exit codes
# (the last paragraph of the help, which help2man files under the examples) into a section of
# their own.
#   cmake -DHELP2MAN=<path> -DPROGRAM=<path> -DVERSION=<x.y.z> -DOUTPUT=<file.1> -P man_page.cmake
execute_process(
  COMMAND "${HELP2MAN}" --no-info --section=1 "--version-string=${VERSION}"
          "--name=trace the region of one colour of bitmap images into SVG paths"
          "--output=${OUTPUT}.tmp" "${PROGRAM}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "help2man failed on ${PROGRAM}: ${result}")
endif()
file(READ "${OUTPUT}.tmp" page)
file(REMOVE "${OUTPUT}.tmp")
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")
file(WRITE "${OUTPUT}" "${page}")
