#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// A JUCE message manager for the whole run (the tests run on the message
// thread, as a host's loading code does), and a guard that refuses to run
// against a real home folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (std::getenv ("QOR_TEST_HOME") == nullptr)
    {
        std::fprintf (stderr, "Run the tests through tests/run-isolated.sh (ctest does), which gives them a temporary HOME.\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
