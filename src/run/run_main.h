// The program's whole control flow.
#pragma once

#include "run/platform.h"

namespace fuzeki {

// Runs the program once on `platform` and returns the exit code (0 or 1).
int RunMain(Platform& platform);

}  // namespace fuzeki
