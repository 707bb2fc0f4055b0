# The framework's plug-in client is compiled into the bundle from source, so its faults are fixed in
# what we build: the module is copied into the build folder, the patches here are applied to the
# copy, and the VST 3 wrapper target compiles the copy. The wrapper's relative includes resolve
# inside the copy; its angle-bracket includes still reach the framework.

find_program (QUINTARELO_PATCH_TOOL patch REQUIRED)

get_target_property (framework_modules_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set (framework_wrapper "${framework_modules_path}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set (wrapper_patch "${CMAKE_CURRENT_LIST_DIR}/vst3-wrapper-state-chunks.patch")
set (patched_modules_path "${CMAKE_BINARY_DIR}/framework-fixes")
set (patched_client_path "${patched_modules_path}/juce_audio_plugin_client")
set (patched_stamp "${patched_modules_path}/applied")

# A new patch, or a new framework under it, makes a fresh copy; otherwise the copy and its
# timestamps stay as they are, and nothing is rebuilt.
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper_patch}" "${framework_wrapper}")
file (SHA256 "${wrapper_patch}" patch_hash)
file (SHA256 "${framework_wrapper}" framework_hash)
set (wanted_stamp "${patch_hash} ${framework_hash}")
set (applied_stamp "")

if (EXISTS "${patched_stamp}")
    file (READ "${patched_stamp}" applied_stamp)
endif()

if (NOT applied_stamp STREQUAL wanted_stamp)
    file (REMOVE_RECURSE "${patched_client_path}" "${patched_stamp}")
    file (COPY "${framework_modules_path}/juce_audio_plugin_client" DESTINATION "${patched_modules_path}")

    execute_process (
        COMMAND "${QUINTARELO_PATCH_TOOL}" --batch --fuzz=0 --no-backup-if-mismatch -p1 --input "${wrapper_patch}"
        WORKING_DIRECTORY "${patched_modules_path}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)

    if (NOT patch_result EQUAL 0)
        file (REMOVE_RECURSE "${patched_client_path}")
        message (FATAL_ERROR "${wrapper_patch} does not apply to the framework's VST 3 wrapper "
                             "(${framework_wrapper}); it was made for JUCE 7.0.5.\n${patch_output}")
    endif()

    file (WRITE "${patched_stamp}" "${wanted_stamp}")
endif()

# Only the VST 3 wrapper's unit moves to the copy; the other formats' units compile to nothing here.
set (framework_source "${framework_modules_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
get_target_property (client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list (FIND client_sources "${framework_source}" framework_source_index)

if (framework_source_index EQUAL -1)
    message (FATAL_ERROR "The framework's VST 3 wrapper target does not compile ${framework_source}: ${client_sources}")
endif()

list (REMOVE_AT client_sources ${framework_source_index})
list (INSERT client_sources ${framework_source_index} "${patched_client_path}/juce_audio_plugin_client_VST3.cpp")
set_property (TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${client_sources}")
