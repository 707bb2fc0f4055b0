# The download for Windows: the VST 3 bundle with its licences and its library stripped, in a zip
# whose top folder is the bundle, to be unpacked where Windows hosts look for VST 3 bundles
# (C:\Program Files\Common Files\VST3). The same commit gives the same bytes: the library's
# header, and every entry of the zip, holds the changelog's time.

find_package (Python3 REQUIRED COMPONENTS Interpreter)

set (zip "${PROJECT_BINARY_DIR}/Quintarelo-${PROJECT_VERSION}-windows-x64.zip")
set (QUINTARELO_WINDOWS_ZIP "${zip}" PARENT_SCOPE)
set (staged_bundle "${CMAKE_CURRENT_BINARY_DIR}/zip/Quintarelo.vst3")
set (staged_library "${staged_bundle}/Contents/${JUCE_TARGET_ARCHITECTURE}-win/Quintarelo.vst3")
set (licences "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/resources/CREDITS.md")

add_custom_command (
    OUTPUT "${zip}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${staged_bundle}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${staged_bundle}/Contents/Resources" "${staged_bundle}/Contents/${JUCE_TARGET_ARCHITECTURE}-win"
    COMMAND ${CMAKE_COMMAND} -E copy ${licences} "${staged_bundle}/Contents/Resources"
    # strip writes its own time into a PE header, unless SOURCE_DATE_EPOCH gives another.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch} "${CMAKE_STRIP}" -o "${staged_library}" "${QUINTARELO_VST3_LIBRARY_PATH}"
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/make_zip.py" "${staged_bundle}" "${zip}" ${source_date_epoch}
    DEPENDS Quintarelo_VST3 ${licences} "${CMAKE_CURRENT_SOURCE_DIR}/make_zip.py"
    COMMENT "Zipping the Windows bundle"
    VERBATIM)

add_custom_target (QuintareloWindowsZip ALL DEPENDS "${zip}")
