# Cross-building the VST 3 bundle for Windows x64 on an x86-64 Debian machine, with Debian's
# MinGW-w64 compilers (scripts/install-packages.sh --windows). The -posix compilers are the ones
# whose C++ runtime has std::thread and std::mutex, which JUCE uses.
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR AMD64)

set (CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set (CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set (CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries (zlib among them) come from the MinGW-w64 folder; programs are the build
# machine's.
set (CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread are linked in, so that a Windows machine needs no DLL of
# the compiler's: only Windows' own.
set (CMAKE_EXE_LINKER_FLAGS_INIT -static)
set (CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set (CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# The programs the build runs (the binary-data generator) and the tests run under Wine, each in a
# fresh prefix of its own (scripts/run-under-wine.sh).
set (CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/run-under-wine.sh")
