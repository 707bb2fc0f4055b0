# Cross-building for 64-bit ARM Linux (aarch64) on an x86-64 Debian machine, with Debian's cross
# compilers and the arm64 libraries of its multiarch folders (scripts/install-packages.sh --arm64).
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers, libraries and CMake packages come from the cross toolchain's folder and the system's
# arm64 multiarch folders; programs are the build machine's.
set (CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set (ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The programs the build runs (the binary-data generator, JUCE's LV2 helper, which loads the
# built library) and the tests run under qemu's user-mode emulator, with the arm64 libraries
# installed in the system's own folders. The cross toolchain's folder would not do: its loader is
# another build of the C library than the arm64 libc6 it would then load, and qemu hangs there.
set (CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
