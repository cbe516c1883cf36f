/*
 * Checks the processor's fixed identity: its name, MIDI in but not out, an 8-second tail, no
 * inputs, a single output bus called "Output", and which output layouts it takes.
 */
#include "engine/ZarvProcessor.h"

#include <gtest/gtest.h>

TEST (ZarvProcessor, IdentityAndBuses)
{
    ZarvProcessor processor;
    EXPECT_EQ (processor.getName(), "Zarv");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 8.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ZarvProcessor, AcceptsOnlyMonoOrStereoOutput)
{
    ZarvProcessor processor;
    // Builds a layout with one output bus of the given set and no input buses.
    const auto layoutWith = [] (const juce::AudioChannelSet& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::mono())));
    // A disabled bus and a four-channel one are refused, so an output must have one or two
    // channels.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::disabled())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layoutWith (juce::AudioChannelSet::quadraphonic())));
}
