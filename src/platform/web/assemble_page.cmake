# Puts the page together: cmake -DTEMPLATE=page.html -DSTYLE=a.css|page.css
#   -DSCRIPT=page.js -DVERSION=1.2.3 -DOUTPUT=fuzeki.html -P assemble_page.cmake
# The template holds @STYLE@ and @SCRIPT@, in that order, where the files go
# (several, separated by "|", one after another), and @VERSION@ where the
# version goes; nothing in the files themselves is replaced. The script (the
# bundle of the page's modules) must not end its <script> element early.
# (A script run with -P has every policy unset: without this one, "@NAME@"
# in a quoted argument would be the variable's value.)
cmake_policy(SET CMP0053 NEW)
foreach(input TEMPLATE STYLE SCRIPT)
  string(REPLACE "|" ";" files "${${input}}")
  set(${input}_TEXT "")
  foreach(file IN LISTS files)
    file(READ "${file}" text)
    string(APPEND ${input}_TEXT "${text}")
  endforeach()
endforeach()
foreach(script SCRIPT)
  string(TOLOWER "${${script}_TEXT}" lower)
  foreach(marker "</script" "<!--")
    string(FIND "${lower}" "${marker}" found)
    if(NOT found EQUAL -1)
      message(FATAL_ERROR "${${script}} holds \"${marker}\", which would end its <script> element")
    endif()
  endforeach()
endforeach()

if(NOT VERSION)
  message(FATAL_ERROR "give the version: -DVERSION=...")
endif()
string(REPLACE "@VERSION@" "${VERSION}" TEMPLATE_TEXT "${TEMPLATE_TEXT}")

set(rest "${TEMPLATE_TEXT}")
set(page "")
foreach(part STYLE SCRIPT)
  set(marker "@${part}@")
  string(FIND "${rest}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no ${marker} (after the ones before it)")
  endif()
  string(SUBSTRING "${rest}" 0 ${at} before)
  string(LENGTH "${marker}" length)
  math(EXPR after "${at} + ${length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  string(APPEND page "${before}${${part}_TEXT}")
endforeach()
string(APPEND page "${rest}")

file(WRITE "${OUTPUT}.tmp" "${page}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
