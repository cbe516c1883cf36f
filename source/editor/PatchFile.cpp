/*
 * Writes the processor's state tree as XML with a format marker and the file's base name added. It
 * reads a patch back through a size-bounded read, a text check, a tag check and a binary-attribute
 * check before applying it. Any failed step returns false with the sound unchanged, and the patch
 * name is set only after a successful write or apply.
 */
#include "editor/PatchFile.h"

#include "engine/state/SafeBase64.h"
#include "engine/state/StateXmlCheck.h"
#include "map/BoundedFileRead.h"

namespace Zarv
{
namespace
{
constexpr const char* kFormatProperty = "format";
constexpr const char* kFormatValue = "zarv-patch";
constexpr const char* kPatchNameProperty = "patchName";

} // namespace

bool savePatchFile (ZarvProcessor& processor, const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    auto tree = processor.createStateTree();
    // The file's base name is stored here and becomes the patch name once the write succeeds.
    tree.setProperty (kPatchNameProperty, name, nullptr);
    tree.setProperty (kFormatProperty, kFormatValue, nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr || !xml->writeTo (file))
        return false;
    processor.setPatchName (name);
    return true;
}

std::unique_ptr<juce::XmlElement> readPatchXml (const juce::File& file, const juce::Identifier& stateType)
{
    // When readBoundedFile yields nothing, null is returned before any parsing.
    const auto bytes = readBoundedFile (file, kMaxPatchFileBytes);
    if (!bytes)
        return nullptr;
    const auto* text = static_cast<const char*> (bytes->getData());
    // The raw bytes are checked before they are decoded as UTF-8 and parsed.
    if (!isSafeXmlText (text, bytes->getSize()))
        return nullptr;

    auto xml = juce::parseXML (juce::String::fromUTF8 (text, int (bytes->getSize())));
    // The tree is built by a framework call that decodes "base64:..." attributes unchecked.
    if (xml == nullptr || !xml->hasTagName (stateType.toString()) ||
        !binaryAttributesAreSafe (*xml, kMaxPatchFileBytes))
        return nullptr;
    return xml;
}

bool loadPatchFile (ZarvProcessor& processor, const juce::File& file)
{
    const auto xml = readPatchXml (file, processor.apvts.state.getType());
    if (xml == nullptr)
        return false;
    // Saved by a host as one sound: the file's and its name together.
    const ZarvProcessor::ScopedSoundChange change (processor);
    processor.applyStateTree (juce::ValueTree::fromXml (*xml));
    // The name comes from the file itself, not from the stored patchName property.
    processor.setPatchName (file.getFileNameWithoutExtension());
    return true;
}

} // namespace Zarv
