# Read by cpack before it makes the package: the DEB generator stamps every file and archive
# member with SOURCE_DATE_EPOCH, the release's time that the build gave its binaries too.
set (ENV{SOURCE_DATE_EPOCH} "${CPACK_QUINTARELO_SOURCE_DATE_EPOCH}")

# dpkg-shlibdeps looks for the libraries of the package's architecture, a cross-built one's too.
if (CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    set (ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
