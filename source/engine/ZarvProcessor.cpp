/*
 * Registers the plug-in with the framework: one stereo output bus and no input, mono or stereo
 * output layouts, MIDI in but not out, an 8-second tail, a single unnamed program and the
 * framework's generic parameter editor. processBlock only clears the buffer it is given;
 * preparation, release, and state saving and loading do nothing.
 */
#include "engine/ZarvProcessor.h"

// The final true makes the output bus enabled by default.
ZarvProcessor::ZarvProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

ZarvProcessor::~ZarvProcessor() = default;

const juce::String ZarvProcessor::getName() const
{
    return "Zarv";
}

void ZarvProcessor::prepareToPlay (double, int) {}

void ZarvProcessor::releaseResources() {}

void ZarvProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    buffer.clear();
}

double ZarvProcessor::getTailLengthSeconds() const
{
    return 8.0;
}
bool ZarvProcessor::acceptsMidi() const
{
    return true;
}
bool ZarvProcessor::producesMidi() const
{
    return false;
}

juce::AudioProcessorEditor* ZarvProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool ZarvProcessor::hasEditor() const
{
    return true;
}

int ZarvProcessor::getNumPrograms()
{
    return 1;
}
int ZarvProcessor::getCurrentProgram()
{
    return 0;
}
void ZarvProcessor::setCurrentProgram (int) {}
const juce::String ZarvProcessor::getProgramName (int)
{
    return {};
}
void ZarvProcessor::changeProgramName (int, const juce::String&) {}

void ZarvProcessor::getStateInformation (juce::MemoryBlock&) {}
void ZarvProcessor::setStateInformation (const void*, int) {}

bool ZarvProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework's plug-in wrappers call this factory and take ownership of the processor.
    return new ZarvProcessor();
}
