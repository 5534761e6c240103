# The program's icon, drawn once as packaging/fuzeki.svg: rendered to PNG
# with rsvg-convert (librsvg2-bin) and gathered into a Windows icon with
# icotool (icoutils).
set(FUZEKI_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/fuzeki.svg)
find_program(FUZEKI_RSVG_CONVERT rsvg-convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)

# Renders the icon as a square PNG of `size` pixels at `output`.
function(fuzeki_icon_png output size)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${FUZEKI_RSVG_CONVERT} --width=${size} --height=${size} --output=${output}
      ${FUZEKI_ICON_SVG}
    DEPENDS ${FUZEKI_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
endfunction()

# The Windows icon at `output`: every size Windows asks for, the largest
# (256 px) kept as PNG, as Windows Vista and later read it.
function(fuzeki_icon_ico output)
  find_program(FUZEKI_ICOTOOL icotool REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  get_filename_component(folder ${output} DIRECTORY)
  set(images)
  foreach(size 16 24 32 48 64 256)
    set(image ${folder}/icon-png/${size}.png)
    fuzeki_icon_png(${image} ${size})
    list(APPEND images ${image})
  endforeach()
  list(POP_BACK images largest)
  add_custom_command(OUTPUT ${output}
    COMMAND ${FUZEKI_ICOTOOL} --create --output=${output} ${images} --raw=${largest}
    DEPENDS ${images} ${largest}
    COMMENT "Gathering the Windows icon"
    VERBATIM)
endfunction()
