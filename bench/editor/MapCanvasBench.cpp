// The map canvas at the design size and at scale 2: one whole frame with twelve voices' lines, a
// timer tick that repaints only the span of the lines that moved, a map replaced from elsewhere,
// and one mouse step of a brush stroke.
#include "editor/MapCanvas.h"
#include "engine/processor/ZarvProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
constexpr int kCanvasWidth = 414;
constexpr int kCanvasHeight = 386;

struct Scene
{
    juce::ScopedJuceInitialiser_GUI framework;
    ZarvProcessor processor; // its first factory program paints a full map
    Zarv::MapTools tools;
    Zarv::MapCanvas canvas{processor, &tools};

    Scene()
    {
        canvas.setSize (kCanvasWidth, kCanvasHeight);
        auto* loop = processor.apvts.getParameter ("loopMode");
        loop->setValueNotifyingHost (loop->convertTo0to1 (1.0f));
        tools.tool = Zarv::MapTools::kFocus; // focus marker at full strength
        moveVoices (0.0f);
    }

    void moveVoices (float offset, int playing = 12)
    {
        for (size_t i = 0; i < 12; ++i)
        {
            const bool plays = int (i) < playing;
            processor.engine.voicePos[i].store (plays ? std::fmod (0.07f * float (i) + offset, 1.0f) : -1.0f);
            processor.engine.voiceLevel[i].store (0.5f + 0.04f * float (i));
            processor.engine.voiceHeld[i].store (i % 3 != 0);
        }
    }
};

Scene& scene()
{
    static auto instance = std::make_unique<Scene>();
    return *instance;
}

juce::Image frameImage (float scale)
{
    return juce::Image (juce::Image::RGB, juce::roundToInt (kCanvasWidth * scale),
                        juce::roundToInt (kCanvasHeight * scale), false);
}

// Paints as a window does: the renderer starts clipped to the region that needs repainting.
void paintInto (juce::Image& image, float scale, const juce::RectangleList<int>* region = nullptr)
{
    juce::RectangleList<int> whole (image.getBounds());
    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region != nullptr ? *region : whole);
    juce::Graphics g (context);
    g.addTransform (juce::AffineTransform::scale (scale));
    scene().canvas.paintEntireComponent (g, false);
}

// The whole canvas, as a repaint of all of it draws it: picture cached, every overlay drawn.
void wholeFrame (benchmark::State& state)
{
    const float scale = float (state.range (0));
    auto image = frameImage (scale);
    paintInto (image, scale); // builds the picture once
    for (auto _ : state)
    {
        paintInto (image, scale);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("scale " + std::to_string (state.range (0)));
}

// A timer tick while notes play: only the span of the voice lines that moved is repainted.
void voiceTick (benchmark::State& state)
{
    const float scale = float (state.range (0));
    auto image = frameImage (scale);
    auto& s = scene();
    paintInto (image, scale);
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset += 0.003f;
        s.moveVoices (offset, int (state.range (1)));
        const juce::RectangleList<int> region (s.canvas.refresh() * int (scale));
        paintInto (image, scale, &region);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("scale " + std::to_string (state.range (0)) + ", " + std::to_string (state.range (1)) +
                    " voices");
    s.moveVoices (0.0f);
}

// A new map from elsewhere (an effect, undo, a patch): the whole picture is rebuilt, then drawn.
void mapReplaced (benchmark::State& state)
{
    const float scale = float (state.range (0));
    auto image = frameImage (scale);
    auto& s = scene();
    for (auto _ : state)
    {
        s.processor.updateChannelMaps();
        paintInto (image, scale);
        benchmark::ClobberMemory();
    }
    state.SetLabel ("scale " + std::to_string (state.range (0)));
}

// One mouse step of a brush stroke, 12 canvas pixels long with the default brush: the dabs, the
// hand-over to the sound, the picture brought up to date where the stroke passed, and a frame.
void strokeStep (benchmark::State& state)
{
    const float scale = float (state.range (0));
    auto image = frameImage (scale);
    auto& s = scene();
    s.tools.tool = Zarv::MapTools::kBrush;
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&] (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &s.canvas, &s.canvas, now, p, now, 1, false);
    };
    s.canvas.mouseDown (event ({20.0f, 200.0f}));
    paintInto (image, scale);
    float x = 20.0f;
    for (auto _ : state)
    {
        x = x > 390.0f ? 20.0f : x + 12.0f;
        s.canvas.mouseDrag (event ({x, 200.0f + 60.0f * std::sin (x * 0.02f)}));
        paintInto (image, scale);
        benchmark::ClobberMemory();
    }
    s.canvas.mouseUp (event ({x, 200.0f}));
    s.processor.mapUndo.clear();
    s.tools.tool = Zarv::MapTools::kFocus;
    state.SetLabel ("scale " + std::to_string (state.range (0)));
}
} // namespace

BENCHMARK (wholeFrame)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (voiceTick)->Args ({1, 12})->Args ({2, 12})->Args ({1, 1})->Args ({2, 1})->Unit (
    benchmark::kMicrosecond);
BENCHMARK (mapReplaced)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (strokeStep)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
