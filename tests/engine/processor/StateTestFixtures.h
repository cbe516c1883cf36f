// An edited sound and damaged copies of its state, shared by the state tests and the fuzz seeds.
#pragma once

#include "engine/processor/ZarvProcessor.h"
#include "engine/sounds/BuiltInSounds.h"
#include "engine/state/TableCodec.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace Zarv::StateTest
{
constexpr int kEditedProgram = 5;
constexpr const char* kEditedPatchName = "Glass & \"steel\" <3>";
constexpr const char* kImportedName = "Choir pad";

// Takes the value in the parameter's own units and maps it into 0..1 before setting it, so the
// host is notified as for a user edit.
inline void setParameter (ZarvProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A table whose frames differ, with values that exercise the int16 rounding.
inline Wavetable customTable (int frames, std::uint32_t seed)
{
    // Every value comes from one running xorshift state, so frames differ and the same seed always
    // gives the same table.
    Wavetable table (std::size_t (frames) * kFrameFloats);
    for (auto& value : table)
    {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // The low 24 bits over 2^24 lie in [0, 1), so values fall in [-0.4, 0.4). A seed of zero
        // stays zero and gives -0.4 throughout.
        value = (float (seed & 0xFFFFFF) / float (0x1000000) - 0.5f) * 0.8f;
    }
    return table;
}

// A sound that owes nothing to a factory program: painted map, a hand-edited table with noise,
// a "Noise" table with noise, an imported table, edited parameters, a patch name.
inline void editSound (ZarvProcessor& p)
{
    p.setCurrentProgram (kEditedProgram);
    // Each pixel depends on its index alone, so the map is the same on every run and is not
    // uniform.
    for (std::size_t i = 0; i < p.map.pixels.size(); ++i)
        p.map.pixels[i] = std::uint8_t ((i * 7919u) >> 5);
    p.updateChannelMaps();

    p.tables[0] = makeTable ("Vocal");
    p.tables[0][3] += 0.125f; // one frame edited by hand
    p.tableNames[0] = "Custom";
    // Oscillator 0 gets eight mixed noise entries, oscillator 1 eight with one non-zero, and
    // oscillator 2 an empty list.
    p.frameNoise[0] = {0.0f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.75f};
    p.tables[1] = makeTable ("Noise");
    p.tableNames[1] = "Noise";
    p.frameNoise[1] = std::vector<float> (8, 0.0f);
    p.frameNoise[1][2] = 0.3f;
    p.tables[2] = customTable (3, 99);
    p.tableNames[2] = kImportedName;
    p.frameNoise[2].clear();
    p.updateTables();

    setParameter (p, "atk", 0.25f);
    setParameter (p, "volume", -6.0f);
    setParameter (p, "gOn", 1.0f);
    setParameter (p, "bSemi", -5.0f);
    setParameter (p, "reverbMix", 0.3f);
    p.patchName = kEditedPatchName;
    p.pushMapUndo();
}

inline juce::MemoryBlock stateBytesOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock bytes;
    // Wraps the tree's XML in the framework's binary framing, as a state block is handed to
    // setStateInformation.
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), bytes);
    return bytes;
}

inline juce::ValueTree tableChild (juce::ValueTree& root, int oscillator)
{
    // Picks the child by position, not by its osc property, so damage to oscillator 0 still
    // reaches the first child after osc is changed or removed.
    return root.getChildWithName ("Tables").getChild (oscillator);
}

inline juce::String base64Of (const void* data, std::size_t size)
{
    // Uses the framework's size-prefixed base64 form, which the damaged-size cases below imitate
    // with texts such as "3000.ABCD".
    return juce::MemoryBlock (data, size).toBase64Encoding();
}

inline juce::String base64Of (const std::vector<std::uint8_t>& bytes)
{
    return base64Of (bytes.data(), bytes.size());
}

inline std::vector<std::uint8_t> zlibOf (const std::vector<std::uint8_t>& raw)
{
    // compressBound gives the most compress2 can need; the vector is sized for that, then shrunk
    // to what was written. Level 9 is the strongest compression.
    auto size = compressBound (uLong (raw.size()));
    std::vector<std::uint8_t> out (size);
    compress2 (out.data(), &size, raw.data(), uLong (raw.size()), 9);
    out.resize (size);
    return out;
}

inline std::vector<std::uint8_t> bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return {data, data + block.getSize()};
}

inline std::vector<std::uint8_t> decodedProperty (const juce::ValueTree& tree, const char* property)
{
    juce::MemoryBlock block;
    // Reads the size-prefixed base64 text back into the stored bytes, such as the map's PNG or a
    // table's zlib stream.
    block.fromBase64Encoding (tree[property].toString());
    return bytesOf (block);
}

// What a damaged part must fall back to.
enum class FallBack
{
    mapUnchanged,      // the map the processor had stays
    tableOfName,       // oscillator 0 gets makeTable of its name, keeping "Custom"
    noiseEmpty,        // oscillator 0's noise list is all zeros
    parameterDefault,  // "atk" is back at its default
    childIgnored,      // oscillator 0 keeps its table, name and noise
    wholeStateIgnored, // nothing changes
};

// One saved tree with one part damaged. The damage function edits the tree in place, and fallBack
// says what the restored processor must show.
struct DamagedTree
{
    const char* name;
    FallBack fallBack;
    std::function<void (juce::ValueTree&)> damage;
};

inline void setOnTable0 (juce::ValueTree& root, const char* property, const juce::var& value)
{
    tableChild (root, 0).setProperty (property, value, nullptr);
}

inline std::vector<std::uint8_t> validPng (juce::ValueTree& root)
{
    return decodedProperty (root.getChildWithName ("Map"), "png");
}

inline void setPng (juce::ValueTree& root, const juce::String& text)
{
    root.getChildWithName ("Map").setProperty ("png", text, nullptr);
}

inline std::vector<std::uint8_t> q16Frames (std::size_t bytes, float peak)
{
    // Filler bytes of 0x11, with the peak float copied to the start of each whole frame. A
    // trailing partial frame keeps only filler, so 1000 bytes, less than a frame, carry no peak at
    // all.
    std::vector<std::uint8_t> raw (bytes, 0x11);
    for (std::size_t at = 0; at + kQ16FrameBytes <= bytes; at += kQ16FrameBytes)
        std::memcpy (raw.data() + at, &peak, 4); // little-endian hosts only, as the tests run
    return raw;
}

// Each damages one field of an edited sound's tree.
inline const std::vector<DamagedTree>& damagedTrees()
{
    // Built once and returned by reference, so every test and fuzz seed sees the same cases in the
    // same order.
    static const std::vector<DamagedTree> cases{
        {"png declares gigabytes", FallBack::mapUnchanged, [] (auto& r) { setPng (r, "2000000000.ABCD"); }},
        {"png declares a negative size", FallBack::mapUnchanged, [] (auto& r) { setPng (r, "-5.ABCD"); }},
        {"png declares more than it carries", FallBack::mapUnchanged,
         [] (auto& r) { setPng (r, "3000.ABCD"); }},
        {"png without a count", FallBack::mapUnchanged, [] (auto& r) { setPng (r, "ABCD"); }},
        {"png truncated", FallBack::mapUnchanged,
         [] (auto& r)
         {
             auto png = validPng (r);
             // Keeps the first half of the real PNG bytes, so it starts as a PNG but ends early.
             setPng (r, base64Of (png.data(), png.size() / 2));
         }},
        {"png with a bad checksum", FallBack::mapUnchanged,
         [] (auto& r)
         {
             auto png = validPng (r);
             // Flips one bit in the middle of the real PNG and leaves its length and start intact.
             png[png.size() / 2] ^= 0x40;
             setPng (r, base64Of (png));
         }},
        {"png is not a picture", FallBack::mapUnchanged, [] (auto& r) { setPng (r, base64Of ("hello", 5)); }},
        {"q16 declares gigabytes", FallBack::tableOfName,
         [] (auto& r) { setOnTable0 (r, "q16", "999999999.ABCD"); }},
        {"q16 inflates beyond 256 frames", FallBack::tableOfName,
         [] (auto& r) {
             // All-zero bytes, one more than kMaxQ16InflatedBytes, make a small stream that
             // inflates past the limit.
             setOnTable0 (r, "q16", base64Of (zlibOf (std::vector<std::uint8_t> (kMaxQ16InflatedBytes + 1))));
         }},
        {"q16 inflates to megabytes", FallBack::tableOfName,
         [] (auto& r)
         { setOnTable0 (r, "q16", base64Of (zlibOf (std::vector<std::uint8_t> (20'000'000)))); }},
        {"q16 shorter than a frame", FallBack::tableOfName,
         [] (auto& r) { setOnTable0 (r, "q16", base64Of (zlibOf (q16Frames (1000, 1.0f)))); }},
        {"q16 truncated", FallBack::tableOfName,
         [] (auto& r)
         {
             // Three frames are compressed whole, then the last six bytes are dropped. A zlib
             // stream ends with a four-byte Adler-32, so this removes it and the last two bytes of
             // deflate data.
             auto z = zlibOf (q16Frames (3 * kQ16FrameBytes, 1.0f));
             z.resize (z.size() - 6);
             setOnTable0 (r, "q16", base64Of (z));
         }},
        {"q16 corrupt", FallBack::tableOfName,
         [] (auto& r)
         {
             // Starts from the sound's own stored q16 bytes, so everything but the flipped bit is
             // valid.
             auto z = decodedProperty (tableChild (r, 0), "q16");
             z[z.size() - 2] ^= 0x01; // the checksum
             setOnTable0 (r, "q16", base64Of (z));
         }},
        {"q16 peak not finite", FallBack::tableOfName,
         [] (auto& r)
         {
             setOnTable0 (
                 r, "q16",
                 base64Of (zlibOf (q16Frames (2 * kQ16FrameBytes, std::numeric_limits<float>::infinity()))));
         }},
        {"q16 not zlib", FallBack::tableOfName,
         [] (auto& r) { setOnTable0 (r, "q16", base64Of (q16Frames (kQ16FrameBytes, 1.0f))); }},
        {"legacy data of 257 frames", FallBack::tableOfName,
         [] (auto& r)
         {
             auto child = tableChild (r, 0);
             // With q16 removed, the child carries only the legacy data property: 257 zero frames
             // of kLegacyFrameBytes each.
             child.removeProperty ("q16", nullptr);
             child.setProperty ("data", base64Of (std::vector<std::uint8_t> (257 * kLegacyFrameBytes)),
                                nullptr);
         }},
        {"legacy data with NaN", FallBack::tableOfName,
         [] (auto& r)
         {
             auto child = tableChild (r, 0);
             child.removeProperty ("q16", nullptr);
             std::vector<float> floats (kFrameFloats, 0.5f);
             // One frame of 0.5 floats with one NaN, copied as raw 4-byte floats in the host's
             // byte order.
             floats[7] = std::numeric_limits<float>::quiet_NaN();
             child.setProperty ("data", base64Of (floats.data(), floats.size() * 4), nullptr);
         }},
        {"legacy data not whole frames", FallBack::tableOfName,
         [] (auto& r)
         {
             auto child = tableChild (r, 0);
             child.removeProperty ("q16", nullptr);
             // 3000 zero bytes under data, again with q16 removed.
             child.setProperty ("data", base64Of (std::vector<std::uint8_t> (3000)), nullptr);
         }},
        {"noise declares too many frames", FallBack::noiseEmpty,
         [] (auto& r) { setOnTable0 (r, "noise", base64Of (std::vector<std::uint8_t> (300, 200))); }},
        {"noise declares gigabytes", FallBack::noiseEmpty,
         [] (auto& r) { setOnTable0 (r, "noise", "2147483647.AB"); }},
        {"parameter value NaN", FallBack::parameterDefault,
         [] (auto& r) { r.getChildWithProperty ("id", "atk").setProperty ("value", "nan", nullptr); }},
        {"parameter value overflows", FallBack::parameterDefault,
         [] (auto& r) { r.getChildWithProperty ("id", "atk").setProperty ("value", "1e999", nullptr); }},
        {"osc out of range", FallBack::childIgnored, [] (auto& r) { setOnTable0 (r, "osc", 7); }},
        {"osc missing", FallBack::childIgnored,
         [] (auto& r) { tableChild (r, 0).removeProperty ("osc", nullptr); }},
        {"another root type", FallBack::wholeStateIgnored,
         [] (auto& r)
         {
             // Copies every property and child into a tree of another type and puts it in place of
             // the root, so only the root's type differs.
             auto other = juce::ValueTree ("Other");
             other.copyPropertiesAndChildrenFrom (r, nullptr);
             r = other;
         }},
    };
    return cases;
}

// Stored parameter value texts that once reached the framework's text-to-number parser and
// misled it; each must restore the parameter's default. Kept as fuzz seeds too.
struct UnreadableValue
{
    const char* name;
    std::string text;
};

inline const std::vector<UnreadableValue>& unreadableParameterValues()
{
    // Static like the damaged trees, so tests and fuzz seeds share the same texts.
    static const std::vector<UnreadableValue> cases{
        {"exponent overflows an int", "4E999999523162842"},
        {"damaged exponent", "0.5e-"},
        {"over-long digit string", std::string (400, '9')},
        {"only a sign", "-"},
    };
    return cases;
}

// The tree with the stored value of "atk" replaced by the given text.
inline void setStoredAttack (juce::ValueTree& root, const std::string& text)
{
    // The text goes in as a string, not a number, so whatever it holds is stored exactly as
    // written.
    root.getChildWithProperty ("id", "atk").setProperty ("value", juce::String (text), nullptr);
}

// Damaged plug-in state blocks, each made from the bytes of an edited sound's state.
struct DamagedBytes
{
    const char* name;
    bool ignored; // the whole block is refused and nothing changes
    std::function<juce::MemoryBlock (const juce::MemoryBlock&)> damage;
};

// A block of the framework's framing around raw text bytes, which need not be valid UTF-8.
inline juce::MemoryBlock withText (const std::string& text)
{
    juce::MemoryBlock bytes;
    // With false, the stream writes over the block from its start instead of appending.
    juce::MemoryOutputStream out (bytes, false);
    // Writes the header integer, then the text length without the terminator, then the text and a
    // zero byte; writeInt stores each integer little-endian.
    out.writeInt (0x21324356);
    out.writeInt (int (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return bytes;
}

inline const std::vector<DamagedBytes>& damagedBlocks()
{
    // Each damage function takes the valid state bytes; the cases built from text ignore them.
    static const std::vector<DamagedBytes> cases{
        {"eight bytes", true, [] (const auto& s) { return juce::MemoryBlock (s.getData(), 8); }},
        {"truncated to a quarter", true,
         [] (const auto& s) { return juce::MemoryBlock (s.getData(), s.getSize() / 4); }},
        {"last two bytes cut", true,
         [] (const auto& s) { return juce::MemoryBlock (s.getData(), s.getSize() - 2); }},
        {"another magic", true,
         [] (const auto& s)
         {
             auto copy = s;
             // Replaces the first header byte, so the block no longer starts as the framework's
             // framing does.
             copy[0] = 'X';
             return copy;
         }},
        {"length beyond the block", false,
         [] (const auto& s)
         {
             auto copy = s;
             // Byte 7 is the top byte of the little-endian text length, so the length claims over
             // two billion bytes while the block stays the same size. Unlike the others, this
             // block is not refused.
             copy[7] = char (0x7f);
             return copy;
         }},
        {"random bytes", true,
         [] (const auto&)
         {
             juce::MemoryBlock bytes (4096);
             // A fixed seed, so the same 4096 bytes come on every run.
             juce::Random random (42);
             random.fillBitsRandomly (bytes.getData(), bytes.getSize());
             return bytes;
         }},
        {"self-referring entity", true,
         [] (const auto&)
         { return withText ("<!DOCTYPE Zarv [<!ENTITY a \"&&a;\">]><Zarv program=\"&a;\"/>"); }},
        {"elements nested a hundred thousand deep", true,
         [] (const auto&)
         {
             std::string text ("<Zarv>");
             // Opens 100000 elements and closes none, so the text is badly formed as well as deep.
             for (int i = 0; i < 100000; ++i)
                 text += "<a>";
             return withText (text);
         }},
        {"a cut multi-byte character", true,
         [] (const auto&) { return withText ("<Zarv patchName=\"\xff\xff\xff\xff\xff\xff\xff\""); }},
        {"processing instruction before text", true,
         [] (const auto&) { return withText ("<?xml version=\"1.0\"?><Zarv><?a?>b</Zarv>"); }},
        {"another root element", true, [] (const auto&) { return withText ("<Other program=\"3\"/>"); }},
        // The framework decodes attributes named "base64:..." as binary values while building the tree.
        {"binary attribute declares a negative size", true,
         [] (const auto&) { return withText ("<Zarv base64:program=\"-5.AAAA\"/>"); }},
        {"binary attribute declares more digits than fit", true,
         [] (const auto&)
         { return withText ("<Zarv><Map base64:png=\"99999999999999999999.AAAA\"/></Zarv>"); }},
        {"binary attribute declares gigabytes", true,
         [] (const auto&) { return withText ("<Zarv base64:patchName=\"4000000000.AAAA\"/>"); }},
    };
    return cases;
}

} // namespace Zarv::StateTest
