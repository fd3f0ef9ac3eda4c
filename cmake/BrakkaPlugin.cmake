# The plug-in: JUCE's "shared code" static library BrakkaLabsFM holds the processor, editor and
# retro code together with the JUCE modules, compiled once; the VST3 (the product), the Standalone
# app and the LV2 build are thin wrappers around it, and the in-process tests link it too.
set(BRAKKA_WEBSITE "https://www.brakkalabs.com")
set(BRAKKA_LV2_URI "https://www.brakkalabs.com/plugins/fm")

juce_add_plugin(BrakkaLabsFM
    PRODUCT_NAME "BrakkaLabs FM"
    COMPANY_NAME "BrakkaLabs"
    COMPANY_WEBSITE "${BRAKKA_WEBSITE}"
    BUNDLE_ID "com.brakkalabs.fm"
    VERSION 0.6.0
    PLUGIN_MANUFACTURER_CODE Brka
    PLUGIN_CODE Bfm1
    DESCRIPTION "Four-operator FM instrument"
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Synth
    # A stable URI: hosts store it in their sessions, so it must never change.
    LV2URI "${BRAKKA_LV2_URI}"
    FORMATS VST3 Standalone LV2
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_compile_definitions(BrakkaLabsFM
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        BRAKKA_VERSION_STRING="${PROJECT_VERSION}"
        BRAKKA_WEBSITE="${BRAKKA_WEBSITE}"
        # Debian's JUCE checks for the URI before including the header that defines it.
        JucePlugin_LV2URI="${BRAKKA_LV2_URI}")

target_include_directories(BrakkaLabsFM PUBLIC
    "${CMAKE_SOURCE_DIR}/processor"
    "${CMAKE_SOURCE_DIR}/editor"
    "${CMAKE_SOURCE_DIR}/retro")

target_link_libraries(BrakkaLabsFM
    PRIVATE
        BrakkaResources
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_gui_extra
    PUBLIC
        brakka_chip
        brakka_output
        brakka_performance
        juce::juce_recommended_config_flags)

foreach(area processor retro editor)
    if(EXISTS "${CMAKE_SOURCE_DIR}/${area}/CMakeLists.txt")
        add_subdirectory("${CMAKE_SOURCE_DIR}/${area}" "${CMAKE_BINARY_DIR}/${area}")
    endif()
endforeach()

set_target_properties(BrakkaLabsFM PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
# The shared-code target also compiles JUCE's module sources: hold only our own files to our warnings.
brakka_warnings_on_own_sources(BrakkaLabsFM)

brakka_quiet_juce_sources()

# Where the built bundle lands, for tests, tools and the README's commands.
get_target_property(BRAKKA_VST3_BUNDLE BrakkaLabsFM_VST3 JUCE_PLUGIN_ARTEFACT_FILE)

add_custom_command(TARGET BrakkaLabsFM_VST3 POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${BRAKKA_VST3_BUNDLE}/Contents/Resources/licences"
    COMMAND "${CMAKE_COMMAND}" -E copy ${BRAKKA_FONT_LICENCES} "${BRAKKA_VST3_BUNDLE}/Contents/Resources/licences/"
    VERBATIM)

# The LV2 bundle's Turtle files, once JUCE's helper has written them, must read cleanly with serd,
# the parser of lilv-based hosts. Without serdi (not on Debian, or setup not run) this is skipped.
find_program(BRAKKA_SERDI serdi)
if(BRAKKA_SERDI)
    add_custom_command(TARGET BrakkaLabsFM_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -DBUNDLE=$<TARGET_FILE_DIR:BrakkaLabsFM_LV2> -DSERDI=${BRAKKA_SERDI}
                -P "${CMAKE_SOURCE_DIR}/cmake/BrakkaCheckTurtle.cmake"
        VERBATIM)
else()
    message(STATUS "serdi not found: the LV2 bundle's Turtle files are not checked after the build")
endif()

# A test or tool that runs our code in-process links the shared code and sees its headers and
# definitions the way the plug-in wrappers do.
function(brakka_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:BrakkaLabsFM,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:BrakkaLabsFM,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE BrakkaLabsFM BrakkaResources)
    brakka_warnings(${target})
endfunction()

# Tests and tools that load the built VST3 the way a host does. JUCE's hosting code is compiled
# once into this library, separately from the plug-in, which must not contain a host.
add_library(brakka_vst3host STATIC)
target_link_libraries(brakka_vst3host
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(brakka_vst3host
    PUBLIC
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=0
    INTERFACE
        $<TARGET_PROPERTY:brakka_vst3host,COMPILE_DEFINITIONS>)
target_include_directories(brakka_vst3host
    INTERFACE
        $<TARGET_PROPERTY:brakka_vst3host,INCLUDE_DIRECTORIES>)
# Debian's JUCE decodes images with the system libraries; a static library must pass them on.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BRAKKA_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(brakka_vst3host PUBLIC PkgConfig::BRAKKA_IMAGE_LIBS)
target_sources(brakka_vst3host PRIVATE "${CMAKE_SOURCE_DIR}/tools/hostkit/PluginLoader.cpp")
target_include_directories(brakka_vst3host PUBLIC "${CMAKE_SOURCE_DIR}/tools/hostkit")
target_compile_definitions(brakka_vst3host PRIVATE "BRAKKA_VST3_BUNDLE_PATH=\"${BRAKKA_VST3_BUNDLE}\"")
set_source_files_properties("${CMAKE_SOURCE_DIR}/tools/hostkit/PluginLoader.cpp"
    PROPERTIES COMPILE_OPTIONS "${BRAKKA_WARNING_FLAGS}")
set_target_properties(brakka_vst3host PROPERTIES EXCLUDE_FROM_ALL TRUE)
# Whoever hosts the plug-in needs the bundle built first.
add_dependencies(brakka_vst3host BrakkaLabsFM_VST3)

# In the fuzz build the plug-in modules are instrumented but, built with clang, carry no sanitizer
# runtime of their own: they take it from the program that loads them (a fuzz target or JUCE's
# manifest helper), so they must be allowed to link with those symbols unresolved.
if(BRAKKA_FUZZ)
    foreach(module BrakkaLabsFM_VST3 BrakkaLabsFM_LV2)
        get_target_property(module_link_options ${module} LINK_OPTIONS)
        if(module_link_options)
            list(REMOVE_ITEM module_link_options "-Wl,--no-undefined")
            set_target_properties(${module} PROPERTIES LINK_OPTIONS "${module_link_options}")
        endif()
    endforeach()
endif()
