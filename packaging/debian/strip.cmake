# Run by CPack once it has staged the package, before it packs it: what
# dh_strip does to a program, no symbols and no comment or note sections.
find_program(FUZEKI_STRIP strip REQUIRED)
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${FUZEKI_STRIP} --strip-unneeded --remove-section=.comment
    --remove-section=.note ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
