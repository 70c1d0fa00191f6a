# The JUCE modules are compiled exactly once, into morvanta_juce. The module
# targets are INTERFACE libraries that inject their sources into whoever links
# them, so they are linked PRIVATE here and their include folders and
# definitions are re-exported by hand.
add_library(morvanta_juce STATIC)
target_link_libraries(morvanta_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_utils
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(morvanta_juce
    PUBLIC
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_ALSA=0
        JUCE_JACK=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_DONT_DECLARE_PROJECTINFO=1
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        # Only WAV is written (by the host tool): no codec libraries needed.
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
    INTERFACE
        $<TARGET_PROPERTY:morvanta_juce,COMPILE_DEFINITIONS>)
# As system headers: their warnings are the framework's, not ours to fix. Our
# own folders (the generated headers) stay ordinary ones for the code they belong to.
target_include_directories(morvanta_juce SYSTEM
    INTERFACE "$<FILTER:$<TARGET_PROPERTY:morvanta_juce,INCLUDE_DIRECTORIES>,EXCLUDE,^(${PROJECT_SOURCE_DIR}|${PROJECT_BINARY_DIR})>")
# The framework's own warnings are not ours to fix.
target_compile_options(morvanta_juce PRIVATE -w)
# Each framework module is written as a translation unit of its own.
set_target_properties(morvanta_juce PROPERTIES UNITY_BUILD OFF)

# Debian's JUCE decodes images with the system's libpng and libjpeg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MORVANTA_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)
target_link_libraries(morvanta_juce PUBLIC PkgConfig::MORVANTA_IMAGE_LIBS)
