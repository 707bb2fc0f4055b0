# JUCE's modules are compiled into the bundles from source, so their faults are fixed in
# what we build: each module with a fix is copied into the build folder, the patches here are
# applied to the copy, and the target that compiles a patched module's unit compiles the copy's.
# The units' relative includes resolve inside the copy; their angle-bracket includes still reach
# JUCE.

find_program (QUINTARELO_PATCH_TOOL patch REQUIRED)

get_target_property (juce_modules_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set (patched_modules_path "${CMAKE_BINARY_DIR}/juce-fixes")

# module, the target that compiles the module's unit, that unit, the file the patch changes, the patch
set (juce_fixes
    "juce_audio_plugin_client|juce_audio_plugin_client_VST3|juce_audio_plugin_client_VST3.cpp|VST3/juce_VST3_Wrapper.cpp|vst3-wrapper-state-chunks.patch"
    "juce_audio_plugin_client|juce_audio_plugin_client_LV2|juce_audio_plugin_client_LV2.cpp|LV2/juce_LV2_Client.cpp|lv2-wrapper-instrument-description.patch")

# Debian has no MinGW-w64 libpng or libjpeg, which Debian's JUCE decodes PNG and JPEG with.
if (WIN32)
    list (APPEND juce_fixes
          "juce_graphics|juce_graphics|juce_graphics.cpp|juce_graphics.cpp|graphics-without-image-codecs.patch")
endif()

set (patched_modules "")

foreach (fix IN LISTS juce_fixes)
    string (REPLACE "|" ";" fix "${fix}")
    list (GET fix 0 module)
    list (APPEND patched_modules "${module}")
endforeach()

list (REMOVE_DUPLICATES patched_modules)

foreach (module IN LISTS patched_modules)
    set (juce_module_path "${juce_modules_path}/${module}")
    set (patched_module_path "${patched_modules_path}/${module}")
    set (patched_stamp "${patched_modules_path}/${module}.applied")

    # A new patch, or a new JUCE under one, makes a fresh copy; otherwise the copy and its
    # timestamps stay as they are, and nothing is rebuilt.
    set (module_patches "")
    set (wanted_stamp "")

    foreach (fix IN LISTS juce_fixes)
        string (REPLACE "|" ";" fix "${fix}")
        list (GET fix 0 fix_module)
        list (GET fix 3 patched_file)
        list (GET fix 4 patch)

        if (fix_module STREQUAL module)
            list (APPEND module_patches "${patch}|${patched_file}")
            set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                          "${CMAKE_CURRENT_LIST_DIR}/${patch}" "${juce_module_path}/${patched_file}")
            file (SHA256 "${CMAKE_CURRENT_LIST_DIR}/${patch}" patch_hash)
            file (SHA256 "${juce_module_path}/${patched_file}" juce_hash)
            string (APPEND wanted_stamp "${patch_hash} ${juce_hash}\n")
        endif()
    endforeach()

    set (applied_stamp "")

    if (EXISTS "${patched_stamp}")
        file (READ "${patched_stamp}" applied_stamp)
    endif()

    if (NOT applied_stamp STREQUAL wanted_stamp)
        file (REMOVE_RECURSE "${patched_module_path}" "${patched_stamp}")
        file (COPY "${juce_module_path}" DESTINATION "${patched_modules_path}")

        foreach (module_patch IN LISTS module_patches)
            string (REPLACE "|" ";" module_patch "${module_patch}")
            list (GET module_patch 0 patch)
            list (GET module_patch 1 patched_file)

            execute_process (
                COMMAND "${QUINTARELO_PATCH_TOOL}" --batch --fuzz=0 --no-backup-if-mismatch -p1 --input "${CMAKE_CURRENT_LIST_DIR}/${patch}"
                WORKING_DIRECTORY "${patched_modules_path}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)

            if (NOT patch_result EQUAL 0)
                file (REMOVE_RECURSE "${patched_module_path}")
                message (FATAL_ERROR "${CMAKE_CURRENT_LIST_DIR}/${patch} does not apply to JUCE's "
                                     "${juce_module_path}/${patched_file}; it was made for JUCE 7.0.5.\n${patch_output}")
            endif()
        endforeach()

        file (WRITE "${patched_stamp}" "${wanted_stamp}")
    endif()
endforeach()

# Only the patched units move to the copy; the module's other units compile to nothing here or
# stay JUCE's.
foreach (fix IN LISTS juce_fixes)
    string (REPLACE "|" ";" fix "${fix}")
    list (GET fix 0 module)
    list (GET fix 1 unit_target)
    list (GET fix 2 unit)
    set (juce_source "${juce_modules_path}/${module}/${unit}")
    get_target_property (unit_sources ${unit_target} INTERFACE_SOURCES)
    list (FIND unit_sources "${juce_source}" juce_source_index)

    if (juce_source_index EQUAL -1)
        message (FATAL_ERROR "JUCE's ${unit_target} target does not compile ${juce_source}: ${unit_sources}")
    endif()

    list (REMOVE_AT unit_sources ${juce_source_index})
    list (INSERT unit_sources ${juce_source_index} "${patched_modules_path}/${module}/${unit}")
    set_property (TARGET ${unit_target} PROPERTY INTERFACE_SOURCES "${unit_sources}")
endforeach()
