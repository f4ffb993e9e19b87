# JUCE's modules compiled once into one static library that the application,
# the tests and the benchmarks share.
add_library(vyr_juce STATIC)
target_link_libraries(vyr_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::VYR_CODECS ${FFTW3F_THREADS_LIBRARY} ${FFTW3F_LIBRARY} pthread dl rt)

target_compile_definitions(vyr_juce
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DSP_USE_STATIC_FFTW=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XCURSOR=1
    JUCE_USE_XSHM=1
    JUCE_USE_XRENDER=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
  INTERFACE
    $<TARGET_PROPERTY:vyr_juce,COMPILE_DEFINITIONS>)

# Consumers see JUCE's headers as system headers, so -Wall -Wextra speaks
# only about the program's own code.
get_target_property(_juce_inc vyr_juce INCLUDE_DIRECTORIES)
target_include_directories(vyr_juce SYSTEM INTERFACE
  $<TARGET_PROPERTY:vyr_juce,INCLUDE_DIRECTORIES>
  ${JUCE_MODULES_DIR})
set_target_properties(vyr_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# JUCE's FLAC decoder shifts negative samples left (well defined on every compiler we use, but
# undefined in the standard); the sanitizer build checks the program's own code for it.
if(VYR_SANITIZE)
  target_compile_options(vyr_juce PRIVATE -fno-sanitize=shift-base)
endif()
