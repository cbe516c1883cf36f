// Entry point of the test binary: the framework is initialised without needing an X display.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

int main (int argc, char** argv)
{
#if JUCE_LINUX
    // With no display named, the framework tries ":0" anyway. A virtual screen that another test
    // opened there (and closes mid-run) would then take this whole binary down, so the suite stays
    // headless unless a display is named on purpose.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == '\0')
        setenv ("DISPLAY", ":none", 1);
#endif

    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
