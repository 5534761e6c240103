// The functions the page calls: the module has no main of its own, the page
// starts a run whenever the user gives it a file.
#include <emscripten/emscripten.h>

#include "platform/web/web_converter.h"
#include "platform/web/web_platform.h"
#include "run/run_main.h"

extern "C" {

// Derives the conversion tables; called once while the page loads.
EMSCRIPTEN_KEEPALIVE void fuzeki_prepare() { fuzeki::web_platform::PrepareTables(); }

// One whole run over the host's files; returns the exit code. Whatever
// escapes the run (running out of memory while showing the failure box)
// still ends it with 1.
EMSCRIPTEN_KEEPALIVE int fuzeki_run() {
  try {
    fuzeki::WebPlatform platform;
    return fuzeki::RunMain(platform);
  } catch (...) {
    return 1;
  }
}

}  // extern "C"
