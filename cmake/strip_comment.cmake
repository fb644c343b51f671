# cmake/strip_comment.cmake -- run by CPack on the staged files before it packs them: CPack's strip
# leaves the compilers' .comment and .note sections in, which Debian's own strip removes.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/games/*")
find_program(OBJCOPY objcopy REQUIRED)
foreach(program ${staged})
  execute_process(COMMAND ${OBJCOPY} --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
