# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files before it packs them: strips every
# program in bin/ as Debian's dh_strip does, the symbols with the .comment and .note sections.
if(NOT CPACK_PELMORA_STRIP)
  message(FATAL_ERROR "No strip program (CMAKE_STRIP) to strip the packaged programs with")
endif()
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_PELMORA_STRIP} --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Stripping ${program} failed: ${error}")
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "No program to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
