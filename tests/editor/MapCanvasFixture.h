// A map canvas at its design size on a processor with a black map and known settings.
#pragma once

#include "editor/EditorTestSupport.h"
#include "editor/MapCanvas.h"
#include "engine/processor/ZarvProcessor.h"

#include <gtest/gtest.h>

namespace Zarv::EditorTest
{
constexpr int kCanvasWidth = 414;
constexpr int kCanvasHeight = 386;

struct MapCanvasFixture : testing::Test
{
    ZarvProcessor processor;
    MapTools tools;
    MapCanvas canvas{processor, &tools};
    juce::String status;

    MapCanvasFixture()
    {
        canvas.setSize (kCanvasWidth, kCanvasHeight);
        canvas.onStatus = [this] (const juce::String& text) { status = text; };
        processor.map = MapImage{};
        processor.mapUndo.clear();
        processor.mapRedo.clear();
        processor.updateChannelMaps();
        for (auto& position : processor.engine.voicePos)
            position.store (-1.0f);
        set ("loopMode", 0.0f);
        set ("loopStart", 0.3f);
        set ("loopEnd", 0.7f);
        set ("len", 2.0f);
        set ("keytrack", 0.0f);
        set ("range", 48.0f);
        set ("shift", 0.0f);
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void press (juce::Point<float> p)
    {
        down = p;
        canvas.mouseDown (mouseAt (canvas, p));
    }
    void drag (juce::Point<float> p) { canvas.mouseDrag (mouseAt (canvas, p, down)); }
    void release (juce::Point<float> p) { canvas.mouseUp (mouseAt (canvas, p, down)); }
    void move (juce::Point<float> p) { canvas.mouseMove (mouseAt (canvas, p)); }

    // The map point of a canvas point, as the canvas computes it.
    static juce::Point<float> mapPointOf (juce::Point<float> p)
    {
        return {p.x / float (kCanvasWidth) * kMapWidth, p.y / float (kCanvasHeight) * kMapHeight};
    }

    // The brush the canvas builds from the tool settings at the design size.
    Brush brush() const
    {
        Brush b;
        b.colour = tools.colour;
        b.radiusX = kMapWidth * (0.5f * tools.size) / float (kCanvasWidth);
        b.radiusY = (0.5f * tools.size) * kMapHeight / float (kCanvasHeight);
        b.softness = tools.softness;
        b.opacity = tools.opacity;
        b.blend = tools.blend;
        b.erase = tools.tool == MapTools::kErase;
        return b;
    }

    juce::Point<float> down;
};

} // namespace Zarv::EditorTest
