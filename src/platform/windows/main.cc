// fuzeki.exe PAGE: the game record of a saved game page onto the clipboard.
// A GUI program without a window of its own: drop the page on its icon.
#include <windows.h>

#include "platform/windows/argument_text.h"
#include "platform/windows/windows_platform.h"
#include "run/run_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    fuzeki::WindowsPlatform platform(
        fuzeki::windows_platform::ArgumentsAfterProgram(GetCommandLineW()));
    return fuzeki::RunMain(platform);
  } catch (...) {
    // Only running out of memory before or after the run gets here.
    return 1;
  }
}
