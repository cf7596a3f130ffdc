# The JUCE modules, compiled once into one static library that everything links.

add_library(quavero_juce STATIC)
target_link_libraries(quavero_juce
    PRIVATE
        juce::juce_audio_utils juce::juce_audio_formats juce::juce_audio_devices
        juce::juce_audio_processors juce::juce_dsp juce::juce_opengl
        juce::juce_gui_extra juce::juce_gui_basics juce::juce_graphics
        juce::juce_events juce::juce_data_structures juce::juce_core
        juce::juce_audio_basics
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::curl PkgConfig::codecs)

set(juce_definitions
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_LAME_AUDIO_FORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0)
target_compile_definitions(quavero_juce PUBLIC ${juce_definitions})
# The modules are not ours to fix; keep their warnings out of the build log.
target_compile_options(quavero_juce PRIVATE -w)

# Consumers see the module headers and settings without compiling the modules again.
target_include_directories(quavero_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:quavero_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(quavero_juce INTERFACE
    $<TARGET_PROPERTY:quavero_juce,COMPILE_DEFINITIONS>)
