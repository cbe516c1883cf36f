/*
 * Saves the processor's map as a picture, and loads one by reading it fully before any undo step
 * or map change.
 */
#include "editor/MapFile.h"

#include "map/MapPictureFile.h"

namespace Zarv
{
bool saveMapFile (ZarvProcessor& processor, const juce::File& file)
{
    return writeMapPictureFile (processor.map, file);
}

bool loadMapFile (ZarvProcessor& processor, const juce::File& file)
{
    auto picture = readMapPictureFile (file);
    if (!picture)
        return false;
    processor.pushMapUndo();
    processor.map = std::move (*picture);
    processor.updateChannelMaps();
    return true;
}

} // namespace Zarv
