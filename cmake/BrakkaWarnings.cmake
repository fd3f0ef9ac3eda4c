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
    set(options -w)
    # The test builds (sanitizers, fuzzing) need only file and line from JUCE's frames in a
    # report; full debug info for its modules made a cold test run minutes longer to compile
    # and link. Our own code keeps full debug info.
    if(BRAKKA_SANITIZE OR BRAKKA_TSAN OR BRAKKA_FUZZ)
        list(APPEND options -g1)
    endif()
    # ThreadSanitizer needs every frame instrumented, not optimised: JUCE at -O1 instead of the
    # build's -O2 compiles in much less time and still runs the threaded tests quickly.
    if(BRAKKA_TSAN)
        list(APPEND options -O1)
    endif()
    set_source_files_properties(${juce_sources} DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS "${options}")

    # No fuzz target draws anything, yet optimising JUCE's graphics and GUI modules under the
    # fuzzer's instrumentation took minutes of the fuzz build: juce_gui_basics alone 160 s of
    # CPU at -O2 and 63 s unoptimised, the text shaper 81 s and 32 s, each twice (plug-in, host).
    if(BRAKKA_FUZZ)
        set(drawing_sources ${juce_sources})
        list(FILTER drawing_sources INCLUDE REGEX "/(juce_graphics|juce_gui_basics|juce_gui_extra)/[^/]+\\.(cpp|c)$")
        set_source_files_properties(${drawing_sources} DIRECTORY "${CMAKE_SOURCE_DIR}"
            PROPERTIES COMPILE_OPTIONS "${options};-O0")
    endif()
endfunction()
