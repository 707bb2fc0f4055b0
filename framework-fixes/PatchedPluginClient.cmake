# The framework's plug-in client is compiled into the bundles from source, so its faults are fixed
# in what we build: the module is copied into the build folder, the patches here are applied to the
# copy, and each patched format's wrapper target compiles the copy. The wrappers' relative includes
# resolve inside the copy; their angle-bracket includes still reach the framework.

find_program (QUINTARELO_PATCH_TOOL patch REQUIRED)

get_target_property (framework_modules_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set (framework_client_path "${framework_modules_path}/juce_audio_plugin_client")
set (patched_modules_path "${CMAKE_BINARY_DIR}/framework-fixes")
set (patched_client_path "${patched_modules_path}/juce_audio_plugin_client")
set (patched_stamp "${patched_modules_path}/applied")

# format, the wrapper file the patch changes, the patch
set (framework_fixes
    "VST3|VST3/juce_VST3_Wrapper.cpp|vst3-wrapper-state-chunks.patch"
    "LV2|LV2/juce_LV2_Client.cpp|lv2-wrapper-instrument-description.patch")

# A new patch, or a new framework under one, makes a fresh copy; otherwise the copy and its
# timestamps stay as they are, and nothing is rebuilt.
set (wanted_stamp "")

foreach (fix IN LISTS framework_fixes)
    string (REPLACE "|" ";" fix "${fix}")
    list (GET fix 1 wrapper)
    list (GET fix 2 patch)
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                  "${CMAKE_CURRENT_LIST_DIR}/${patch}" "${framework_client_path}/${wrapper}")
    file (SHA256 "${CMAKE_CURRENT_LIST_DIR}/${patch}" patch_hash)
    file (SHA256 "${framework_client_path}/${wrapper}" framework_hash)
    string (APPEND wanted_stamp "${patch_hash} ${framework_hash}\n")
endforeach()

set (applied_stamp "")

if (EXISTS "${patched_stamp}")
    file (READ "${patched_stamp}" applied_stamp)
endif()

if (NOT applied_stamp STREQUAL wanted_stamp)
    file (REMOVE_RECURSE "${patched_client_path}" "${patched_stamp}")
    file (COPY "${framework_client_path}" DESTINATION "${patched_modules_path}")

    foreach (fix IN LISTS framework_fixes)
        string (REPLACE "|" ";" fix "${fix}")
        list (GET fix 1 wrapper)
        list (GET fix 2 patch)

        execute_process (
            COMMAND "${QUINTARELO_PATCH_TOOL}" --batch --fuzz=0 --no-backup-if-mismatch -p1 --input "${CMAKE_CURRENT_LIST_DIR}/${patch}"
            WORKING_DIRECTORY "${patched_modules_path}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)

        if (NOT patch_result EQUAL 0)
            file (REMOVE_RECURSE "${patched_client_path}")
            message (FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/${patch} does not apply to the framework's wrapper "
                                 "(${framework_client_path}/${wrapper}); it was made for JUCE 7.0.5.\n${patch_output}")
        endif()
    endforeach()

    file (WRITE "${patched_stamp}" "${wanted_stamp}")
endif()

# Only the patched formats' units move to the copy; the other formats' units compile to nothing here.
foreach (fix IN LISTS framework_fixes)
    string (REPLACE "|" ";" fix "${fix}")
    list (GET fix 0 format)
    set (framework_source "${framework_client_path}/juce_audio_plugin_client_${format}.cpp")
    get_target_property (client_sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    list (FIND client_sources "${framework_source}" framework_source_index)

    if (framework_source_index EQUAL -1)
        message (FATAL_ERROR "The framework's ${format} wrapper target does not compile ${framework_source}: ${client_sources}")
    endif()

    list (REMOVE_AT client_sources ${framework_source_index})
    list (INSERT client_sources ${framework_source_index} "${patched_client_path}/juce_audio_plugin_client_${format}.cpp")
    set_property (TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${client_sources}")
endforeach()
