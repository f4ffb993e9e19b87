// Test entry: every test process gets a fresh HOME and XDG_CONFIG_HOME, so no
// test reads or writes a real user's settings, forces the simulated audio
// device, never opens files in a desktop viewer, and runs with JUCE's message manager initialised.
#include "platform/DefaultOpener.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string makeFreshHome ()
{
    char pattern[] = "/tmp/vyr-test-home-XXXXXX";
    const char* dir = ::mkdtemp (pattern);
    return dir != nullptr ? std::string (dir) : std::string ("/tmp");
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeFreshHome ();
    ::setenv ("HOME", home.c_str (), 1);
    ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str (), 1);
    ::setenv ("VYR_SIMULATED_AUDIO", "1", 1);

    DefaultOpener::setEnabled (false);
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS ();
        juce::DeletedAtShutdown::deleteAll ();
    }

    juce::File (home).deleteRecursively ();
    return result;
}
