# The message-box flags and answers of common/message_box.h for the scripts,
# written when the build is configured (and again whenever the header
# changes): message_box.js, an ES module the scripts import (as
# "fuzeki-message-box"), and message_box_library.js, the same values as an
# emscripten library ($FuzekiMessageBox) for library.js. The scripts use the
# names of the desktop's API: kMbYesNo is MB_YESNO, kIdOk ID_OK.
function(fuzeki_write_message_box_constants header folder)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines REGEX "^inline constexpr (unsigned|int) k(Mb|Id)[A-Za-z]+ = ")
  set(module "// Written from common/message_box.h when the build is configured.\n")
  set(library "${module}mergeInto(LibraryManager.library, {\n  $FuzekiMessageBox: {\n")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^inline constexpr [a-z]+ k([A-Za-z]+) = (0x[0-9A-Fa-f]+|[0-9]+);.*$" "\\1;\\2" pair "${line}")
    list(GET pair 0 name)
    list(GET pair 1 value)
    # kMbIconMask -> MB_ICON_MASK, kIdYes -> ID_YES, kMbYesNo -> MB_YESNO
    # (one word, as the desktop's API spells it).
    string(REPLACE "YesNo" "Yesno" name "${name}")
    string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" name "${name}")
    string(TOUPPER "${name}" name)
    string(APPEND module "export const ${name} = ${value};\n")
    string(APPEND library "    ${name}: ${value},\n")
  endforeach()
  if(NOT lines)
    message(FATAL_ERROR "${header} defines no message-box constants")
  endif()
  string(APPEND library "  },\n});\n")
  file(CONFIGURE OUTPUT ${folder}/message_box.js CONTENT "${module}" @ONLY)
  file(CONFIGURE OUTPUT ${folder}/message_box_library.js CONTENT "${library}" @ONLY)
endfunction()
