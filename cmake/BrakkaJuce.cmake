# Where JUCE 8.0.6 comes from, in order of preference:
#  1. -DJUCE_DIR=<a JUCE checkout> (any JUCE 8.0.6 tree with a CMakeLists.txt),
#  2. the Debian-patched tree that scripts/setup.sh unpacks into the per-user cache,
#  3. a download of the 8.0.6 tag.
set(BRAKKA_CACHE_DIR "$ENV{HOME}/.cache/brakkalabs-fm")
if(DEFINED ENV{BRAKKA_CACHE})
    set(BRAKKA_CACHE_DIR "$ENV{BRAKKA_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(BRAKKA_CACHE_DIR "$ENV{XDG_CACHE_HOME}/brakkalabs-fm")
endif()

set(JUCE_DIR "" CACHE PATH "An existing JUCE 8.0.6 source tree")
if(NOT JUCE_DIR AND EXISTS "${BRAKKA_CACHE_DIR}/juce/juce-8.0.6+ds/CMakeLists.txt")
    set(JUCE_DIR "${BRAKKA_CACHE_DIR}/juce/juce-8.0.6+ds")
endif()

if(JUCE_DIR)
    if(NOT EXISTS "${JUCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "JUCE_DIR=${JUCE_DIR} does not hold a JUCE source tree")
    endif()
    message(STATUS "Using JUCE from ${JUCE_DIR}")
    add_subdirectory("${JUCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    message(STATUS "Fetching JUCE 8.0.6")
    include(FetchContent)
    FetchContent_Declare(JUCE
        GIT_REPOSITORY https://github.com/juce-framework/JUCE.git
        GIT_TAG 8.0.6
        GIT_SHALLOW TRUE)
    FetchContent_MakeAvailable(JUCE)
endif()
