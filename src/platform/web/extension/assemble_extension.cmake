# Puts one browser's unpacked extension together:
#   cmake -DBROWSER=chromium|firefox -DSOURCE=<this folder> -DSHARED=<the web layer's folder>
#     -DMODULE=fuzeki.js -DICONS=<folder of 16.png ... 128.png> -DVERSION=1.2.3
#     -DOUTPUT=<folder> -P assemble_extension.cmake
# Both builds hold the same scripts; they differ in the manifest and in how
# the background starts: Chromium's in a service worker (service_worker.js)
# that writes the clipboard through an offscreen document, Firefox's as
# background scripts that write it themselves.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}/icons")

set(files background.js content.js message.html message.js pieces.js)
if(BROWSER STREQUAL "chromium")
  list(APPEND files service_worker.js offscreen.html offscreen.js)
elseif(NOT BROWSER STREQUAL "firefox")
  message(FATAL_ERROR "BROWSER is chromium or firefox, not '${BROWSER}'")
endif()
list(TRANSFORM files PREPEND "${SOURCE}/")
file(COPY ${files} "${SOURCE}/_locales" DESTINATION "${OUTPUT}")
file(COPY "${SHARED}/playback.js" "${SHARED}/boxes.js" "${MODULE}" DESTINATION "${OUTPUT}")
foreach(size 16 32 48 128)
  file(COPY "${ICONS}/${size}.png" DESTINATION "${OUTPUT}/icons")
endforeach()

# The boxes' style as a script: the run in a tab may not fetch the
# extension's files, so it takes the style from a script injected with it.
file(READ "${SHARED}/boxes.css" style)
foreach(marker "`" "\${" "\\")
  string(FIND "${style}" "${marker}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "boxes.css holds \"${marker}\", which would end or change its template literal")
  endif()
endforeach()
file(WRITE "${OUTPUT}/box_style.js"
  "// boxes.css, for the scripts that give it to a shadow root or a document.\n"
  "var FUZEKI_BOX_STYLE = `${style}`;\n")

file(READ "${SOURCE}/manifest.json" manifest)
string(JSON manifest SET "${manifest}" version "\"${VERSION}\"")
if(BROWSER STREQUAL "chromium")
  string(JSON count LENGTH "${manifest}" permissions)
  string(JSON manifest SET "${manifest}" permissions ${count} "\"offscreen\"")
  string(JSON manifest SET "${manifest}" background "{\"service_worker\": \"service_worker.js\"}")
  string(JSON manifest SET "${manifest}" minimum_chrome_version "\"109\"")
else()
  string(JSON manifest SET "${manifest}" background
    "{\"scripts\": [\"fuzeki.js\", \"playback.js\", \"pieces.js\", \"background.js\"]}")
  # Firefox knows the extension by its id for good: users' installs, their
  # settings and a signed package's updates all follow it, so it never changes.
  string(JSON manifest SET "${manifest}" browser_specific_settings [[{
    "gecko": {
      "id": "{cce41dde-c181-4918-a180-f0784e7fc6dc}",
      "strict_min_version": "140.0",
      "data_collection_permissions": {"required": ["none"]}
    },
    "gecko_android": {"strict_min_version": "142.0"}
  }]])
endif()
file(WRITE "${OUTPUT}/manifest.json" "${manifest}\n")
