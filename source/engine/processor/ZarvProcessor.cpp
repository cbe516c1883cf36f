/*
 * Each block the processor copies its parameters into the engine and effect settings and takes the
 * maps and tables the message thread has published, if the spin lock is free at once. It then
 * renders the voices between MIDI events and runs delay, reverb, a smoothed volume and the
 * look-ahead limiter on the output in place. A program first sets the parameters to the defaults
 * and the patch's overrides, then builds the tables and map from them as one sound. prepareToPlay
 * must succeed before any block renders; until it does, every block is silence.
 */
#include "engine/processor/ZarvProcessor.h"

#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/sounds/FactoryPatches.h"

#include <cmath>

namespace
{
// At 48 kHz a volume change ramps over 2400 samples.
constexpr double kVolumeRampSeconds = 0.05;
// A volume at or below this gives a gain of exactly zero, not the 0.00001 the formula would give.
constexpr float kSilentVolumeDb = -100.0f;
// The scratch channel is never shorter than this, so a mono host whose block exceeds its prepared
// size up to 4096 samples causes no resize.
constexpr int kMinScratchSamples = 4096;

float volumeToGain (float decibels) noexcept
{
    // 10^(dB/20): -6 dB gives about 0.501, 0 dB gives 1, and -100 dB gives 0.
    return decibels > kSilentVolumeDb ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

// Rounds halves away from zero, as the octave and semitone switches expect.
std::int32_t roundToStep (float value) noexcept
{
    // 2.5 gives 3 and -2.5 gives -3, where a plain cast would give 2 and -2.
    return std::int32_t (std::lround (value));
}

void fillSilence (juce::AudioBuffer<float>& buffer)
{
    buffer.clear();
}
} // namespace

//==============================================================================
float ZarvProcessor::ParamSource::read() const noexcept
{
    // A relaxed load is enough: each value is read alone, with no ordering against other memory.
    const float v = value->load (std::memory_order_relaxed);
    // A NaN or an infinity reads as the parameter's default in real units.
    return std::isfinite (v) ? v : fallback;
}

ZarvProcessor::ZarvProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, nullptr, "Zarv", Zarv::createLayout())
{
    // Every map starts as kChannelMapBytes zero bytes until one is published.
    for (auto& m : channelMaps)
        m.assign (Zarv::kChannelMapBytes, 0);
    for (auto& w : wheelRequest)
        w.store (0.0f);
    for (auto& flag : isNoise)
        flag.store (false);

    // Must come before any read through a ParamSource: until it runs, their value pointers are
    // null.
    resolveParameters();

    for (int o = 0; o < 3; ++o)
    {
        // All three oscillators start on the same table, and the pending copies match it, so an
        // adoption before any publish changes nothing.
        tables[size_t (o)] = Zarv::makeTable ("Classic");
        tableNames[size_t (o)] = "Classic";
        pendingTables[size_t (o)] = tables[size_t (o)];
    }

    // A host may construct the processor on a thread of its own, but never while a callback can run
    // on the message thread (the parameter tree's timer runs from its constructor on), so the first
    // program goes straight into the members.
    constexpr int kFirstProgram = 1;
    // The parameters come first because makeProgramSound reads the "len" this sets when it builds
    // the map.
    applyProgramParameters (kFirstProgram);
    installSound (makeProgramSound (kFirstProgram));
}

ZarvProcessor::~ZarvProcessor()
{
    // Freed on the message thread, or on another while the message thread is held between two
    // callbacks (as the LV2 wrapper frees it): no install of a handed-over sound is under way, and
    // a waiting one never starts. A lock taken here could not promise that: the message thread may
    // have begun the install's callback without having reached the lock yet.
    cancelPendingUpdate();
}

void ZarvProcessor::resolveParameters()
{
    // Only ranged parameters get a source; the fallback is the default converted from 0..1 to real
    // units.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto id = ranged->getParameterID();
            rawParams[id] = {apvts.getRawParameterValue (id),
                             ranged->convertFrom0to1 (ranged->getDefaultValue())};
        }

    // at() throws when an identifier below is missing from the layout, so a renamed parameter
    // fails in the constructor instead of leaving a null pointer for the audio thread.
    const auto source = [this] (const juce::String& id) { return rawParams.at (id); };
    for (int o = 0; o < 3; ++o)
    {
        const auto id = [o] (const char* suffix) { return Zarv::paramId (o, suffix); };
        auto& s = oscSources[size_t (o)];
        // Braced initialisation fills the fields by position, so this list must keep the order of
        // OscSources' members.
        s = {source (id ("On")),    source (id ("Thru")), source (id ("Pos")),   source (id ("Oct")),
             source (id ("Semi")),  source (id ("Fine")), source (id ("Level")), source (id ("Pan")),
             source (id ("Noise")), source (id ("Scan"))};
    }

    srcLen = source ("len");
    srcLoopMode = source ("loopMode");
    srcLoopStart = source ("loopStart");
    srcLoopEnd = source ("loopEnd");
    srcKeytrack = source ("keytrack");
    srcRange = source ("range");
    srcShift = source ("shift");
    srcWidth = source ("width");
    srcAtk = source ("atk");
    srcDec = source ("dec");
    srcSus = source ("sus");
    srcRel = source ("rel");
    srcMono = source ("mono");
    srcGlide = source ("glide");
    srcVelAmt = source ("velAmt");
    srcVelBright = source ("velBright");
    srcLfoRate = source ("lfoRate");
    srcLfoShape = source ("lfoShape");
    srcLfoVib = source ("lfoVib");
    srcLfoPos = source ("lfoPos");
    srcLfoShift = source ("lfoShift");
    srcPatchLevel = source ("patchLevel");
    srcScanAtk = source ("scanAtk");
    srcScanDec = source ("scanDec");
    srcScanSus = source ("scanSus");
    srcScanRel = source ("scanRel");
    srcScanVel = source ("scanVel");
    srcLfoSync = source ("lfoSync");
    srcDelayMix = source ("delayMix");
    srcDelayTime = source ("delayTime");
    srcDelaySync = source ("delaySync");
    srcDelayBeats = source ("delayBeats");
    srcDelayFb = source ("delayFb");
    srcReverbMix = source ("reverbMix");
    srcReverbSize = source ("reverbSize");
    srcVolume = source ("volume");
}

//==============================================================================
const juce::String ZarvProcessor::getName() const
{
    return "Zarv";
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

// createEditor is defined with the editor (editor/ZarvEditor.cpp): the engine includes no editor code.

bool ZarvProcessor::hasEditor() const
{
    return true;
}

bool ZarvProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    // For mono output the right channel renders into scratch and processBlock averages the two
    // into the one channel.
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

//==============================================================================
void ZarvProcessor::readParameters()
{
    // Fills the block's settings; processBlock copies them into the engine afterwards.
    for (size_t o = 0; o < 3; ++o)
    {
        const auto& s = oscSources[o];
        auto& osc = settings.osc[o];
        // Switch parameters count as on above 0.5.
        osc.on = s.on.read() > 0.5f;
        osc.thru = s.thru.read() > 0.5f;
        osc.pos = s.pos.read();
        // Octave and semitone become whole steps: 1.5 gives 2, -0.4 gives 0.
        osc.oct = roundToStep (s.oct.read());
        osc.semi = roundToStep (s.semi.read());
        osc.fine = s.fine.read();
        osc.level = s.level.read();
        osc.pan = s.pan.read();
        osc.noise = s.noise.read();
        osc.scan = s.scan.read();
        // Taken from the adopted flag, not a parameter, so the noise mode changes only when its
        // table is adopted.
        osc.isNoise = adoptedIsNoise[o];
    }

    settings.len = srcLen.read();
    // Choice parameters are truncated toward zero: 1.9 gives 1.
    settings.loopMode = std::int32_t (srcLoopMode.read());
    settings.loopStart = srcLoopStart.read();
    settings.loopEnd = srcLoopEnd.read();
    settings.keytrack = srcKeytrack.read();
    settings.range = srcRange.read();
    settings.shift = srcShift.read();
    settings.width = srcWidth.read();
    settings.atk = srcAtk.read();
    settings.dec = srcDec.read();
    settings.sus = srcSus.read();
    settings.rel = srcRel.read();
    settings.mono = srcMono.read() > 0.5f;
    settings.glide = srcGlide.read();
    settings.velAmt = srcVelAmt.read();
    settings.velBright = srcVelBright.read();
    settings.lfoRate = srcLfoRate.read();
    settings.lfoShape = std::int32_t (srcLfoShape.read());
    settings.lfoVib = srcLfoVib.read();
    settings.lfoPos = srcLfoPos.read();
    settings.lfoShift = srcLfoShift.read();
    settings.patchLevel = srcPatchLevel.read();
    settings.scanAtk = srcScanAtk.read();
    settings.scanDec = srcScanDec.read();
    settings.scanSus = srcScanSus.read();
    settings.scanRel = srcScanRel.read();
    settings.scanVel = srcScanVel.read();
    settings.lfoSync = srcLfoSync.read() > 0.5f;

    // A mix at or below 0.001 turns the delay off, and processBlock then skips it.
    fx.delayOn = srcDelayMix.read() > 0.001f;
    fx.delayMix = srcDelayMix.read();
    fx.delayTime = srcDelayTime.read();
    fx.delaySync = srcDelaySync.read() > 0.5f;
    fx.delayBeats = srcDelayBeats.read();
    fx.delayFb = srcDelayFb.read();
    // These four effect settings are fixed values with no parameter behind them.
    fx.pingPong = true;
    fx.tone = 0.6f;
    fx.reverbOn = srcReverbMix.read() > 0.001f;
    fx.reverbMix = srcReverbMix.read();
    fx.reverbSize = srcReverbSize.read();
    fx.damping = 0.4f;
    fx.preDelay = 0.1f;
}

float ZarvProcessor::getRawValue (const juce::String& identifier) const
{
    // Looks the identifier up in the hash map on each call; at() throws for an unknown one.
    return rawParams.at (identifier).read();
}

//==============================================================================
void ZarvProcessor::updateChannelMaps()
{
    // The maps are published first, then the revision counts the change and the snapshot's map
    // part is refreshed.
    publishChannelMaps (map);
    ++mapRevision;
    refreshSnapshot (mapPart);
}

void ZarvProcessor::updateTables()
{
    // One noise value per frame: a table of 10 frames gets 10 entries. resize keeps the existing
    // values, pads with zeros and drops values past the end.
    for (size_t o = 0; o < 3; ++o)
        frameNoise[o].resize (tables[o].size() / size_t (Zarv::kFrameFloats), 0.0f);
    publishTables (tables, tableNames, frameNoise);
    refreshSnapshot (tablesPart);
}

void ZarvProcessor::adoptTables()
{
    // Runs only under tableLock, from prepareToPlay or from processBlock's try-lock.
    engine.adoptTables (pendingTables, pendingNoise);

    // The noise mode changes in the same block as the table it belongs to.
    for (size_t o = 0; o < 3; ++o)
    {
        adoptedIsNoise[o] = pendingIsNoise[o];
        // Both copies are written because the engine's settings were already copied from settings
        // earlier in this block.
        settings.osc[o].isNoise = engine.settings.osc[o].isNoise = adoptedIsNoise[o];
    }
}

void ZarvProcessor::pushMapUndo()
{
    // Stores the map as it was before an edit; past 40 entries the oldest goes, and a new edit
    // empties the redo list.
    mapUndo.push_back (map);
    while (mapUndo.size() > size_t (kMaxMapUndo))
        mapUndo.pop_front();
    mapRedo.clear();
}

juce::String ZarvProcessor::getDisplayName() const
{
    // A set patch name takes precedence over the factory program's name.
    if (patchName.isNotEmpty())
        return patchName;
    return Zarv::factoryPatches()[size_t (currentProgram)].name;
}

//==============================================================================
int ZarvProcessor::getNumPrograms()
{
    return int (Zarv::factoryPatches().size());
}
int ZarvProcessor::getCurrentProgram()
{
    // The message thread reads its own member; any other thread reads the snapshot's copy under
    // its lock.
    if (onMessageThread())
        return currentProgram;
    const std::lock_guard<std::mutex> lock (snapshotLock);
    return snapshot.program;
}

const juce::String ZarvProcessor::getProgramName (int index)
{
    const auto& patches = Zarv::factoryPatches();
    // An index outside the factory list gives an empty name.
    return juce::isPositiveAndBelow (index, int (patches.size()))
               ? juce::String (patches[size_t (index)].name)
               : juce::String();
}

// Factory programs cannot be renamed; the call does nothing.
void ZarvProcessor::changeProgramName (int, const juce::String&) {}

void ZarvProcessor::setCurrentProgram (int index)
{
    // An index outside the list is ignored, leaving the sound as it is.
    if (!juce::isPositiveAndBelow (index, getNumPrograms()))
        return;
    // Parameters before the sound, so the map is built for the program's "len".
    applyProgramParameters (index);
    replaceSound (makeProgramSound (index));
}

// Every parameter but "volume" to the program's value; the parameter tree may be set from any thread.
void ZarvProcessor::applyProgramParameters (int index)
{
    const auto& patch = Zarv::factoryPatches()[size_t (index)];
    // All ranged parameters except "volume" go back to their defaults, then every oscillator is
    // switched off, then the overrides switch on and set what the patch uses; the overrides come
    // last so they take precedence.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "volume")
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (int o = 0; o < 3; ++o)
        apvts.getParameter (Zarv::paramId (o, "On"))->setValueNotifyingHost (0.0f);

    // Override values are in real units and are converted to 0..1; an identifier the layout lacks
    // is skipped.
    for (const auto& [identifier, value] : patch.overrides)
        if (auto* parameter = apvts.getParameter (identifier))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The program's tables and map; the map follows the "len" its parameters set.
Zarv::SoundParts ZarvProcessor::makeProgramSound (int index)
{
    const auto& patch = Zarv::factoryPatches()[size_t (index)];
    Zarv::SoundParts sound;
    for (size_t o = 0; o < 3; ++o)
        sound.tables[o] = Zarv::TablePart{patch.sounds[o], Zarv::makeTable (patch.sounds[o]), {}};

    // The map is always present, and stays empty when the patch has no maker.
    sound.map.emplace();
    if (patch.mapMaker)
    {
        auto* len = apvts.getParameter ("len");
        // The maker gets "len" in real units, as just set by applyProgramParameters.
        patch.mapMaker (*sound.map, len->convertFrom0to1 (len->getValue()));
    }
    sound.program = index;
    return sound;
}

ZarvProcessor& ZarvProcessor::getLevellingProcessor()
{
    // A second, separate processor with its own parameters and sound, made on first use with no
    // input and two output channels at 48 kHz and 512 samples.
    if (levellingProcessor == nullptr)
    {
        levellingProcessor = std::make_unique<ZarvProcessor>();
        levellingProcessor->setPlayConfigDetails (0, 2, 48000.0, 512);
    }
    return *levellingProcessor;
}

//==============================================================================
void ZarvProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A host that reports no usable rate or block size gets silence, not a division by zero.
    prepared = sampleRate > 0.0 && std::isfinite (sampleRate) && samplesPerBlock > 0;
    if (!prepared)
        return;

    // Scratch holds at least 4096 samples or one prepared block, whichever is larger.
    scratch.assign (size_t (std::max (kMinScratchSamples, samplesPerBlock)), 0.0f);
    preparedBlock = samplesPerBlock;
    for (auto& channel : handBack)
        channel.assign (size_t (samplesPerBlock), 0.0f);
    // Read before the engine takes the settings, so the first block starts from the current
    // parameters.
    readParameters();
    engine.prepare (sampleRate);
    engine.settings = settings;

    {
        // A blocking lock here, not the try-lock of processBlock: whatever is published is taken
        // now, and the dirty flags are cleared so the first block does not take it again.
        const juce::SpinLock::ScopedLockType lock (tableLock);
        engine.setMaps (channelMaps);
        adoptTables();
        mapsDirty.exchange (false);
        tablesDirty.exchange (false);
    }

    prepareEffects (sampleRate);
    // The limiter's look-ahead is the reported latency; the host is told only when it changes.
    const int latency = limiterLength;
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    volumeGain.reset (sampleRate, kVolumeRampSeconds);
    // Starts at the current volume, so the first block has no ramp.
    volumeGain.setCurrentAndTargetValue (volumeToGain (srcVolume.read()));

    // Pedal-held notes from before the preparation are forgotten.
    sustained.fill (false);
    pedalDown = false;
}

void ZarvProcessor::releaseResources() {}

void ZarvProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    fillSilence (buffer);
    if (wrapperType == wrapperType_LV2)
        keepClientBufferAtPreparedLength (buffer, buffer.getNumSamples());
}

void ZarvProcessor::releaseSustainedNotes()
{
    for (int note = 0; note < 128; ++note)
        if (sustained[size_t (note)])
        {
            sustained[size_t (note)] = false;
            engine.noteOff (note);
            keyboardBridge.noteSounding (note, false);
        }
}

void ZarvProcessor::endAllNotes (bool immediately)
{
    if (immediately)
        engine.allNotesOff();
    else
        engine.releaseAll();
    sustained.fill (false);
    keyboardBridge.allNotesEnded();
}

void ZarvProcessor::handleMidiMessage (const juce::MidiMessage& message)
{
    if (message.isNoteOn())
    {
        const int note = message.getNoteNumber();
        if (!juce::isPositiveAndBelow (note, 128))
            return;
        // A fresh strike clears the pedal's hold, so a later pedal release does not end this new
        // note.
        sustained[size_t (note)] = false;
        // Velocity 0..127 maps to 0..1: 100 gives about 0.787.
        engine.noteOn (note, float (message.getVelocity()) / 127.0f);
        keyboardBridge.noteSounding (note, true);
    }
    else if (message.isNoteOff()) // includes a note-on with velocity 0
    {
        const int note = message.getNoteNumber();
        if (!juce::isPositiveAndBelow (note, 128))
            return;
        // With the pedal down a note-off only marks the note; it keeps sounding until the pedal
        // lifts.
        if (pedalDown)
        {
            sustained[size_t (note)] = true;
        }
        else
        {
            engine.noteOff (note);
            keyboardBridge.noteSounding (note, false);
        }
    }
    else if (message.isController())
    {
        const int number = message.getControllerNumber();
        const int value = message.getControllerValue();
        if (number == 64)
        {
            // CC 64 counts as down from 64 up: 63 lifts the pedal and releases every held note.
            pedalDown = value >= 64;
            if (!pedalDown)
                releaseSustainedNotes();
        }
        else if (number == 1)
        {
            // 0..127 maps to 0..1: 64 gives about 0.504.
            modWheel.exchange (float (value) / 127.0f);
            engine.modWheel = modWheel.load();
        }
        else if (number == 123)
        {
            // CC 123 releases the voices; CC 120 below stops them at once.
            endAllNotes (false);
        }
        else if (number == 120)
        {
            endAllNotes (true);
        }
    }
    else if (message.isPitchWheel())
    {
        // The wheel's 0..16383 maps to -1 .. just under 1, centred at 8192: 0 gives -1, 12288
        // gives 0.5. The engine gets twice that.
        pitchBend.exchange (float (message.getPitchWheelValue() - 8192) / 8192.0f);
        engine.bend = 2.0f * pitchBend.load();
    }
}

void ZarvProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Cleared first so an early return leaves silence and the silent tracking below can assume
    // zeros.
    buffer.clear();
    if (!prepared || buffer.getNumChannels() == 0)
        return;

    readParameters();

    // Tempo changes only when the host reports a position with a tempo.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm())
                updateTempo (*bpm);

    // Copied before the adoption below, because adoptTables writes the noise flags into both
    // copies.
    engine.settings = settings;

    if (mapsDirty.load() || tablesDirty.load())
    {
        // If the message thread holds the lock, adoption waits for a later block; the flags stay
        // set because exchange is never reached.
        const juce::SpinLock::ScopedTryLockType lock (tableLock);
        if (lock.isLocked())
        {
            if (mapsDirty.exchange (false))
                engine.setMaps (channelMaps);
            if (tablesDirty.exchange (false))
                adoptTables();
        }
    }

    // The message thread counts its wheel requests, so values are taken only when the count moves.
    if (const int seq = wheelRequestSeq.load(); seq != lastWheelSeq)
    {
        lastWheelSeq = seq;
        pitchBend.exchange (wheelRequest[0].load());
        modWheel.exchange (wheelRequest[1].load());
        engine.bend = 2.0f * pitchBend.load();
        engine.modWheel = modWheel.load();
    }

    if (patchChanged.exchange (false))
        endAllNotes (false);

    // A count, not a flag: several requests between two blocks end the notes once.
    if (const int requests = allNotesOffRequests.load(); requests != lastAllNotesOff)
    {
        lastAllNotesOff = requests;
        endAllNotes (true);
        clearEffects();
    }

    float* left = buffer.getWritePointer (0);
    float* right = nullptr;
    // A host may hand the same pointer for both channels; that case uses scratch too.
    if (buffer.getNumChannels() >= 2 && buffer.getWritePointer (1) != left)
        right = buffer.getWritePointer (1);
    else
    {
        if (scratch.size() < size_t (n))
            scratch.resize (size_t (n)); // only for a host that breaks its prepared block size
        // Zeroed each block so the render and the silent tracking start from silence.
        std::fill_n (scratch.begin(), n, 0.0f);
        right = scratch.data();
    }

    // Keys played on screen since the last block start it; the host's events follow in time order.
    keyboardBridge.drain ([this] (const juce::MidiMessage& message) { handleMidiMessage (message); });

    // Whether the buffers still hold only the zeros they were cleared to: a silent block then
    // passes the sleeping stages without their having to look.
    bool silent = true;
    int cur = 0;
    // Renders up to each event before handling it, so events land on their sample: with events at
    // 0 and 100 in 256 samples, 0..100 renders, then the event, then 100..256. Positions are
    // clamped to 0..n.
    for (const auto metadata : midi)
    {
        const int pos = juce::jlimit (0, n, metadata.samplePosition);
        if (pos > cur)
        {
            // The block stays silent only while every segment renders nothing.
            silent = !engine.render (left + cur, right + cur, pos - cur) && silent;
            cur = pos;
        }
        handleMidiMessage (metadata.getMessage());
    }
    if (cur < n)
        silent = !engine.render (left + cur, right + cur, n - cur) && silent;

    // The delay runs before the reverb, and each hands its silence on to the next stage.
    if (fx.delayOn)
        silent = applyDelay (left, right, n, silent);
    if (fx.reverbOn)
        silent = applyReverb (left, right, n, silent);

    // The target follows the parameter each block; a change ramps over kVolumeRampSeconds.
    volumeGain.setTargetValue (volumeToGain (srcVolume.read()));
    if (volumeGain.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = volumeGain.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
    }
    else if (const float g = volumeGain.getTargetValue(); g != 1.0f) // unity leaves every sample as it is
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] *= g;
            right[i] *= g;
        }
    }

    // A zero-length block skips the limiter.
    if (n > 0)
        applyLimiter (left, right, n, silent);

    // One output channel gets the average of the two rendered ones.
    if (buffer.getNumChannels() == 1)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    // Channels past the second stay silent.
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, n);

    if (wrapperType == wrapperType_LV2)
        keepClientBufferAtPreparedLength (buffer, n);
}

// The LV2 client keeps one buffer, shrinks it to each block and reallocates it on the audio thread
// whenever a block is longer than the one before. Handed back at the prepared length in the same
// allocation (it was sized for that length), it only ever shrinks, so it never reallocates.
void ZarvProcessor::keepClientBufferAtPreparedLength (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const int channels = buffer.getNumChannels();
    // Nothing to do when the block is already full length, or when there are more channels than
    // handBack holds.
    if (n >= preparedBlock || channels > int (handBack.size()))
        return;
    for (int c = 0; c < channels; ++c)
        std::copy_n (buffer.getReadPointer (c), n, handBack[size_t (c)].begin());
    // This resize drops the contents, so the samples go out to handBack and come back after.
    buffer.setSize (channels, preparedBlock, false, false, true);
    for (int c = 0; c < channels; ++c)
        std::copy_n (handBack[size_t (c)].begin(), n, buffer.getWritePointer (c));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The framework calls this to make the plug-in instance; the caller owns it.
    return new ZarvProcessor();
}
