# Each checked-in page is what fuzeki_make_page writes of its page source, so
# that neither drifts from the other. Run by CTest:
#   cmake -DMAKE_PAGE=... -DSOURCE_DIR=... -DWORK=... -P checked_in_pages.cmake
# Each row: the page, its source, and the tool's options if any.
set(pages
  "examples/game.html|examples/game.html.in"
  "examples/game_no_comments.html|examples/game.html.in|--no-comments"
  "tests/e2e/data/with_comments.html|tests/e2e/data/with_comments.html.in"
  "tests/e2e/data/without_comments.html|tests/e2e/data/without_comments.html.in"
  "tests/e2e/data/bad_comment_number.html|tests/e2e/data/bad_comment_number.html.in"
  "tests/e2e/data/no_moves.html|tests/e2e/data/no_moves.html.in")
file(MAKE_DIRECTORY ${WORK})
set(failed "")
foreach(row IN LISTS pages)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 page)
  list(GET row 1 source)
  set(options "")
  list(LENGTH row fields)
  if(fields GREATER 2)
    list(GET row 2 options)
  endif()
  get_filename_component(name ${page} NAME)
  execute_process(
    COMMAND ${MAKE_PAGE} page ${options} ${SOURCE_DIR}/${source} ${WORK}/${name}
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(APPEND failed "${source}: ${error}\n")
    continue()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${SOURCE_DIR}/${page}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND failed
      "${page} is not what ${source} makes; write it again with\n"
      "  fuzeki_make_page page ${options} ${source} ${page}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
