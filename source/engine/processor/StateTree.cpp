// The processor's whole sound as one value tree, and the plug-in state bytes made from it.
#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/state/SafeBase64.h"
#include "engine/state/StateXmlCheck.h"
#include "engine/state/StoredNumber.h"
#include "engine/state/TableCodec.h"
#include "map/MapPicture.h"
#include "map/PngDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace
{
constexpr const char* kMapType = "Map";
constexpr const char* kPngProperty = "png";
constexpr const char* kTablesType = "Tables";
constexpr const char* kTableType = "Table";
constexpr const char* kOscProperty = "osc";
constexpr const char* kNameProperty = "name";
constexpr const char* kNoiseProperty = "noise";
constexpr const char* kQ16Property = "q16";
constexpr const char* kDataProperty = "data";
constexpr const char* kProgramProperty = "program";
constexpr const char* kPatchNameProperty = "patchName";
constexpr const char* kParameterIdProperty = "id";
constexpr const char* kParameterValueProperty = "value";
constexpr const char* kDefaultTableName = "Classic";

// A map picture is about 600 KB at most; anything far larger is not one.
constexpr std::size_t kMaxMapPngBytes = 4 * 1024 * 1024;
// The plug-in state block: magic, text length, then the text.
constexpr int kStateHeaderBytes = 8;

void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (auto child = tree.getChildWithName (type); child.isValid(); child = tree.getChildWithName (type))
        tree.removeChild (child, nullptr);
}

juce::String mapToPngText (const Zarv::MapImage& map)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (Zarv::mapToImage (map), out);
    return out.getMemoryBlock().toBase64Encoding();
}

bool isUnchangedBuiltIn (const Zarv::Wavetable& table, const juce::String& name)
{
    return Zarv::builtInSoundNames().contains (name) && table == Zarv::makeTable (name);
}

juce::ValueTree makeTableTree (int oscillator, const Zarv::Wavetable& table, const juce::String& name,
                               std::vector<float> noise)
{
    juce::ValueTree tree (kTableType);
    tree.setProperty (kOscProperty, oscillator, nullptr);
    tree.setProperty (kNameProperty, name, nullptr);

    // One amount per frame that is written, whatever the list held.
    noise.resize (size_t (std::min (Zarv::frameCount (table), Zarv::kMaxFrames)), 0.0f);
    if (std::any_of (noise.begin(), noise.end(), [] (float amount) { return amount > 0.0f; }))
        tree.setProperty (kNoiseProperty, Zarv::encodeFrameNoise (noise).toBase64Encoding(), nullptr);

    if (!isUnchangedBuiltIn (table, name))
        tree.setProperty (kQ16Property, Zarv::encodeTableQ16 (table).toBase64Encoding(), nullptr);
    return tree;
}

// Adds "program", "patchName", "Map" and "Tables" of one sound to a copy of the parameter tree.
void addSound (juce::ValueTree& root, const Zarv::MapImage& map, const std::array<Zarv::Wavetable, 3>& tables,
               const std::array<juce::String, 3>& names, const std::array<std::vector<float>, 3>& noise,
               int program, const juce::String& patchName)
{
    root.setProperty (kProgramProperty, program, nullptr);
    root.setProperty (kPatchNameProperty, patchName, nullptr);

    juce::ValueTree mapTree (kMapType);
    mapTree.setProperty (kPngProperty, mapToPngText (map), nullptr);
    root.appendChild (mapTree, nullptr);

    juce::ValueTree tablesTree (kTablesType);
    for (size_t o = 0; o < 3; ++o)
        tablesTree.appendChild (makeTableTree (int (o), tables[o], names[o], noise[o]), nullptr);
    root.appendChild (tablesTree, nullptr);
}

std::optional<Zarv::MapImage> readMap (const juce::ValueTree& root)
{
    const auto mapTree = root.getChildWithName (kMapType);
    if (!mapTree.hasProperty (kPngProperty))
        return std::nullopt;
    const auto bytes = Zarv::decodeBase64Checked (mapTree[kPngProperty].toString(), kMaxMapPngBytes);
    if (!bytes)
        return std::nullopt;
    const auto picture = Zarv::decodePng (bytes->getData(), bytes->getSize());
    if (!picture.isValid())
        return std::nullopt;
    return Zarv::imageToMap (picture);
}

std::optional<Zarv::Wavetable> readTableData (const juce::ValueTree& tree)
{
    if (tree.hasProperty (kQ16Property))
    {
        if (const auto bytes =
                Zarv::decodeBase64Checked (tree[kQ16Property].toString(), Zarv::kMaxQ16CompressedBytes))
            return Zarv::decodeTableQ16 (*bytes);
        return std::nullopt; // a damaged "q16" does not fall through to the legacy form
    }
    if (tree.hasProperty (kDataProperty))
        if (const auto bytes =
                Zarv::decodeBase64Checked (tree[kDataProperty].toString(), Zarv::kMaxLegacyBytes))
            return Zarv::decodeLegacyTable (*bytes);
    return std::nullopt;
}

Zarv::TablePart readTable (const juce::ValueTree& tree)
{
    Zarv::TablePart restored;
    restored.name = tree.getProperty (kNameProperty, kDefaultTableName).toString();

    // makeTable gives "Classic" for a name that is not built in; the name is kept even then.
    auto table = readTableData (tree);
    restored.table = table ? std::move (*table) : Zarv::makeTable (restored.name);

    if (tree.hasProperty (kNoiseProperty))
        if (const auto bytes =
                Zarv::decodeBase64Checked (tree[kNoiseProperty].toString(), Zarv::kMaxNoiseBytes))
            restored.noise = Zarv::decodeFrameNoise (*bytes);
    return restored;
}

// Everything of a tree that is not a parameter, read in full before any of it is applied.
Zarv::SoundParts readSound (const juce::ValueTree& root)
{
    Zarv::SoundParts sound;
    sound.map = readMap (root);

    // A later child for the same oscillator overrides an earlier one, so only the last is decoded:
    // a tree of many children costs no more than one of three.
    std::array<juce::ValueTree, 3> lastChild;
    for (const auto& child : root.getChildWithName (kTablesType))
    {
        const int oscillator = child.getProperty (kOscProperty, -1);
        if (juce::isPositiveAndBelow (oscillator, 3))
            lastChild[size_t (oscillator)] = child;
    }
    for (size_t o = 0; o < 3; ++o)
        if (lastChild[o].isValid())
            sound.tables[o] = readTable (lastChild[o]);
    return sound;
}

// A stored parameter value that is not a finite number, or text that is not a plain decimal
// number, becomes the parameter's default, so neither the sound nor the host ever sees it. Every
// value is handed on as a number: the parameter tree would otherwise parse stored text itself,
// with the framework's parser that damaged text misleads.
void replaceUnreadableParameterValues (juce::ValueTree& root, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : root)
    {
        if (!child.hasProperty (kParameterValueProperty))
            continue;
        auto* parameter = parameters.getParameter (child[kParameterIdProperty].toString());
        if (parameter == nullptr)
            continue;
        const auto number = Zarv::readStoredNumber (child[kParameterValueProperty]);
        const float value = number ? float (*number) : 0.0f;
        if (number && std::isfinite (value))
            child.setProperty (kParameterValueProperty, value, nullptr);
        else
            child.setProperty (kParameterValueProperty,
                               parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }
}

} // namespace

//==============================================================================
juce::ValueTree ZarvProcessor::createStateTree()
{
    auto root = apvts.copyState();
    removeChildrenOfType (root, kMapType);
    removeChildrenOfType (root, kTablesType);

    if (onMessageThread())
    {
        installHandedOverSound();
        addSound (root, map, tables, tableNames, frameNoise, currentProgram, patchName);
    }
    else
    {
        // A host saving on its own thread reads the copy of one moment, never the members the
        // message thread may be replacing.
        const auto sound = readSnapshot();
        addSound (root, sound.map, sound.tables, sound.names, sound.noise, sound.program, sound.patchName);
    }
    return root;
}

void ZarvProcessor::applyStateTree (const juce::ValueTree& tree)
{
    // A tree of another type would replace the parameter tree's type and lose every later state.
    if (!tree.isValid() || tree.getType() != apvts.state.getType())
        return;

    // Everything is read and checked before anything changes, so a damaged tree never leaves a
    // half-applied sound.
    auto copy = tree.createCopy();
    auto sound = readSound (copy);
    removeChildrenOfType (copy, kMapType);
    removeChildrenOfType (copy, kTablesType);
    replaceUnreadableParameterValues (copy, apvts);
    sound.program = juce::jlimit (0, getNumPrograms() - 1, int (copy.getProperty (kProgramProperty, 0)));
    sound.patchName = copy.getProperty (kPatchNameProperty, juce::String()).toString();

    apvts.replaceState (copy);
    replaceSound (std::move (sound));
}

void ZarvProcessor::applyPatchTree (const juce::ValueTree& tree, const juce::String& name)
{
    const ScopedSoundChange change (*this);
    const float volume = getRawValue ("volume");
    applyStateTree (tree.createCopy());
    auto* parameter = apvts.getParameter ("volume");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (volume));
    setPatchName (name);
}

//==============================================================================
void ZarvProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto tree = createStateTree();
    if (!tree.isValid())
        return;
    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZarvProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateRefused = true; // until the state is applied
    if (data == nullptr || sizeInBytes <= kStateHeaderBytes)
        return;

    // The text the framework would parse: at most the stated length of what is present.
    const auto* bytes = static_cast<const char*> (data);
    const auto stated = juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto textLength = std::min (std::size_t (sizeInBytes - kStateHeaderBytes), std::size_t (stated));
    if (!Zarv::isSafeXmlText (bytes + kStateHeaderBytes, textLength))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->getTagName() == apvts.state.getType().toString() &&
        Zarv::binaryAttributesAreSafe (*xml, Zarv::kMaxPluginStateBytes))
    {
        applyStateTree (juce::ValueTree::fromXml (*xml));
        stateRefused = false;
    }
}
