# Read by cpack before it makes the package: the DEB generator stamps every file and archive
# member with SOURCE_DATE_EPOCH, the release's time that the build gave its binaries too.
set (ENV{SOURCE_DATE_EPOCH} "${CPACK_QUINTARELO_SOURCE_DATE_EPOCH}")
