# Our own code builds warning-free; JUCE and other third-party code keep their own settings.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(BRAKKA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
    # GCC 12's optimiser reports an overlapping copy inside libstdc++ for plain string
    # concatenation ("x" + std::to_string (n)) once it inlines at -O3, a known false positive that
    # stops every Release build; it says nothing about our code.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        list(APPEND BRAKKA_WARNING_FLAGS -Wno-restrict)
    endif()
elseif(MSVC)
    set(BRAKKA_WARNING_FLAGS /W4 /WX)
endif()

function(brakka_warnings target)
    target_compile_options(${target} PRIVATE ${BRAKKA_WARNING_FLAGS})
endfunction()

# For targets that also compile third-party sources: only files inside this repository get the flags.
function(brakka_warnings_on_own_sources target)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "^${CMAKE_SOURCE_DIR}/(chip|processor|editor|retro)/.*\\.cpp$")
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                PROPERTIES COMPILE_OPTIONS "${BRAKKA_WARNING_FLAGS}")
        endif()
    endforeach()
endfunction()

# JUCE's own sources (modules, plug-in wrappers, manifest helpers) warn about things that are not
# ours to change; silence them so the build log shows only our warnings, which stay errors.
function(brakka_quiet_juce_sources)
    if(NOT JUCE_MODULES_DIR)
        return()
    endif()
    file(GLOB_RECURSE juce_sources LIST_DIRECTORIES FALSE
        "${JUCE_MODULES_DIR}/*.cpp" "${JUCE_MODULES_DIR}/*.c" "${JUCE_MODULES_DIR}/*.mm")
    set_source_files_properties(${juce_sources} DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS -w)
endfunction()
