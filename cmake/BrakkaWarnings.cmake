# Our own code builds warning-free; JUCE and other third-party code keep their own settings.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(BRAKKA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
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
