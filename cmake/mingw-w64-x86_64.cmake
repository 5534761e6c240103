# Cross build of the Windows program (64-bit) with Debian's mingw-w64, and
# Wine to run the tests: cmake --preset windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FUZEKI_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model gives the whole C++ thread library; its runtime
# (winpthread) is linked in statically like everything else below.
set(CMAKE_C_COMPILER ${FUZEKI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FUZEKI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FUZEKI_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FUZEKI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable is one self-contained file that needs only the DLLs that
# come with Windows: no libstdc++, libgcc or winpthread DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the Windows executables under Wine, in a prefix of the build's
# own and without a display (see the script).
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh ${CMAKE_BINARY_DIR}/wine/unit-prefix)
