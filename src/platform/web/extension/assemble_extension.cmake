# Puts one browser's unpacked extension together:
#   cmake -DBROWSER=chromium|firefox -DSOURCE=<this folder> -DBUNDLE=<the bundled scripts>
#     -DNOTICE=<tsshogi's LICENSE> -DICONS=<folder of 16.png ... 128.png>
#     -DVERSION=1.2.3 -DOUTPUT=<folder> -P assemble_extension.cmake
# Both builds hold the same scripts; they differ in the manifest and in how
# the background starts: Chromium's in a service worker (service_worker.js)
# that writes the clipboard through an offscreen document, Firefox's as a
# background script that writes it itself. The scripts carry tsshogi's
# licence, and the folder has it as a file too.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}/icons")

set(html message.html)
set(scripts message.js tab/content.js)
if(BROWSER STREQUAL "chromium")
  list(APPEND html offscreen.html)
  list(APPEND scripts service_worker.js offscreen.js)
elseif(BROWSER STREQUAL "firefox")
  list(APPEND scripts background.js)
else()
  message(FATAL_ERROR "BROWSER is chromium or firefox, not '${BROWSER}'")
endif()
list(TRANSFORM html PREPEND "${SOURCE}/")
list(TRANSFORM scripts PREPEND "${BUNDLE}/")
file(COPY ${html} ${scripts} "${SOURCE}/_locales" DESTINATION "${OUTPUT}")
file(COPY_FILE "${NOTICE}" "${OUTPUT}/LICENSE-tsshogi.txt")
foreach(size 16 32 48 128)
  file(COPY "${ICONS}/${size}.png" DESTINATION "${OUTPUT}/icons")
endforeach()

file(READ "${SOURCE}/manifest.json" manifest)
string(JSON manifest SET "${manifest}" version "\"${VERSION}\"")
if(BROWSER STREQUAL "chromium")
  string(JSON count LENGTH "${manifest}" permissions)
  string(JSON manifest SET "${manifest}" permissions ${count} "\"offscreen\"")
  string(JSON manifest SET "${manifest}" background "{\"service_worker\": \"service_worker.js\"}")
  string(JSON manifest SET "${manifest}" minimum_chrome_version "\"109\"")
else()
  string(JSON manifest SET "${manifest}" background
    "{\"scripts\": [\"background.js\"]}")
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
