// fuzeki PAGE: the game record of a saved game page onto the clipboard;
// fuzeki [OPTIONS] PAGE...: see the command line's --help.
#include "platform/linux/program/linux_platform.h"

int main(int argc, char** argv) { return fuzeki::linux_platform::RunProgram(argc, argv); }
