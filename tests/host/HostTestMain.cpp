#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // JUCE's VST 3 hosting creates plug-ins and moves their state on the message thread. Every
    // test runs on the main thread, so that is made the message thread.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
