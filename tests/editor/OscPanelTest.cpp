// The oscillator panel on a live processor: files loaded, dropped and saved, the sound box, the
// map switch, the preview and its marker, and presses on the preview.
#include "editor/OscPanel.h"

#include "editor/EditorTestSupport.h"
#include "editor/OscillatorColours.h"
#include "editor/TextRecorder.h"
#include "engine/files/WavetableFixtures.h"
#include "engine/processor/ParameterLayout.h"
#include "engine/sounds/BuiltInSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using namespace Zarv;
using Zarv::EditorTest::mouseAt;
using Zarv::EditorTest::paintedImage;

constexpr int kWidth = 527; // the size the editor window gives each panel
// Tests derive 98 = kHeight - 42 from this height: it is the pixel span of a full Pos drag and
// half the cached preview image's height.
constexpr int kHeight = 140;

// The marker is a thin anti-aliased line: look at the pixel and its eight neighbours.
float brightestNear (const juce::Image& image, float x, float y)
{
    // Starting at 0 makes the result the maximum brightness over the 3x3 block centred on the
    // rounded point.
    float brightest = 0.0f;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            brightest = std::max (
                brightest,
                image.getPixelAt (juce::roundToInt (x) + dx, juce::roundToInt (y) + dy).getBrightness());
    return brightest;
}

// Fixture with one processor and a panel for oscillator 0, sized as in the editor. The panel's
// status and wave-editor callbacks are collected in statuses and opened, so tests can assert on
// what the panel reported.
class OscPanelTest : public testing::Test
{
protected:
    // Every test starts from the built-in Classic table, installed through useTable. Its 8 frames
    // of 2048 and its 0.25 noise per frame are the known state that failed loads must leave in
    // place.
    OscPanelTest()
    {
        panel->setSize (kWidth, kHeight);
        panel->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        panel->onOpenWaveEditor = [this] (int o) { opened.push_back (o); };
        useTable ("Classic", makeTable ("Classic"));
    }

    // Installs a table, runs updateTables, then clears tablesDirty so a test can tell whether a
    // later panel action set the flag. The 0.25 noise per frame differs from the zeros a
    // successful load writes, which makes a reset visible. refresh makes the panel show the new
    // name.
    void useTable (const juce::String& name, Wavetable table)
    {
        processor.tables[0] = std::move (table);
        processor.tableNames[0] = name;
        processor.frameNoise[0].assign (size_t (frameCount (processor.tables[0])), 0.25f);
        processor.updateTables();
        processor.tablesDirty.exchange (false);
        panel->refresh();
    }

    void setParameter (const juce::String& suffix, float value)
    {
        // The raw value is converted to the parameter's 0..1 range before setValueNotifyingHost,
        // so listeners such as the panel react as they would to a host change.
        auto* parameter = processor.apvts.getParameter (paramId (0, suffix));
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float position() const { return processor.getRawValue (paramId (0, "Pos")); }

    ZarvProcessor processor;
    // Declared after processor, so it is built from a fully constructed processor and, since
    // members are destroyed in reverse order, torn down before it. The unique_ptr lets a test
    // destroy the panel early.
    std::unique_ptr<OscPanel> panel = std::make_unique<OscPanel> (processor, 0);
    ZarvTest::TempFolder folder;
    juce::StringArray statuses;
    std::vector<int> opened;
};

//==============================================================================
// Every kind of file through both ways in: the load chooser's completion and a drop.
struct LoadCase
{
    // Test-name prefix, joined with the way in to name each instance.
    const char* label;
    const char* fileName;
    std::function<juce::MemoryBlock()> bytes;
    const char* status; // after "Osc R: loaded <file> as " or "Could not load <file>: "
    // Selects which status prefix and which set of checks ChangeTheTableOnlyOnSuccess applies.
    bool loads;
};

// Builds WAV bytes holding a sine of the given length, with any clm texts written in as clm tags.
// In the cases below the length alone decides how the file is read: 64 * 2048 with a tag and 8 *
// 2048 give wavetables, 600 gives one cycle, 5000 gives a sound cut into frames, and 7 counts as
// empty.
juce::MemoryBlock wav (int samples, std::vector<std::string> clm = {})
{
    ZarvTest::WavFixture w;
    w.samples = ZarvTest::sineWave (samples, 100.0);
    w.clmTexts = std::move (clm);
    return ZarvTest::wavBytes (w);
}

// Eleven cases, each run through the chooser and through a drop, giving 22 tests. surgeShort
// declares 2 frames of 256 but carries a single float, and waveExtension passes the drop filter
// yet is refused by the reader.
const LoadCase kLoadCases[] = {
    {"taggedWav", "pad.wav", [] { return wav (64 * 2048, {"<!>2048 01000000 wavetable (x)"}); },
     "a wavetable, 64 frames of 2048 (from its clm tag)", true},
    {"plainWav", "plain.WAV", [] { return wav (8 * 2048); }, "a wavetable, 8 frames of 2048", true},
    {"singleCycle", "cycle.wav", [] { return wav (600); }, "a single cycle of 600 samples", true},
    {"sound", "sound.wav", [] { return wav (5000); }, "a sound, cut into 64 frames (64 with a clear pitch)",
     true},
    {"waveExtension", "sound.wave", [] { return wav (5000); }, "not a sound file Zarv can read",
     false}, // accepted by the drop target, but no basic format claims ".wave"
    {"aiff", "voice.aiff",
     [] { return ZarvTest::aiffBytes (1, 4 * 256, 16, ZarvTest::sineWave (4 * 256, 64.0)); },
     "a single cycle of 1024 samples", true},
    {"surge", "bank.WT",
     []
     { return ZarvTest::surgeBytes (256, 3, 0, ZarvTest::floatBytes (ZarvTest::sineWave (3 * 256, 64.0))); },
     "a Surge wavetable, 3 frames of 256", true},
    {"surgeWrongMagic", "fake.wt", [] { return ZarvTest::surgeBytes (256, 1, 0, {}, "nope"); },
     "not a Surge wavetable", false},
    {"surgeShort", "short.wt", [] { return ZarvTest::surgeBytes (256, 2, 0, ZarvTest::floatBytes ({0.5f})); },
     "the Surge wavetable is incomplete", false},
    {"emptyWav", "empty.wav", [] { return wav (7); }, "the file is empty", false},
    {"garbage", "noise.flac", [] { return juce::MemoryBlock ("not audio at all", 16); },
     "not a sound file Zarv can read", false},
};

// The two routes a file takes into the panel: the load chooser's completion handler, or
// filesDropped.
enum class Way
{
    chooser,
    drop
};

class PanelLoads : public OscPanelTest, public testing::WithParamInterface<std::tuple<LoadCase, Way>>
{
};

// Each load must post exactly one status. On success, the table equals what readWavetableFile
// reads from the same file, and the name becomes the file name without its extension. Noise goes
// from 0.25 to zeros per frame, tablesDirty is raised, and the box shows the name under id 0. On
// failure, each of these stays as useTable left it.
TEST_P (PanelLoads, ChangeTheTableOnlyOnSuccess)
{
    const auto& [kind, way] = GetParam();
    const auto file = folder.write (kind.fileName, kind.bytes());
    const auto tableBefore = processor.tables[0];
    const auto noiseBefore = processor.frameNoise[0];

    // Both routes share the expectations below, so the chooser and a drop must behave alike.
    if (way == Way::chooser)
        panel->loadCompletion() (file);
    else
        panel->filesDropped ({file.getFullPathName()}, 20, 20);

    ASSERT_EQ (statuses.size(), 1);
    if (kind.loads)
    {
        EXPECT_EQ (statuses[0], "Osc R: loaded " + file.getFileName() + " as " + kind.status);
        EXPECT_EQ (processor.tables[0], readWavetableFile (file).table);
        EXPECT_EQ (processor.tableNames[0], file.getFileNameWithoutExtension());
        EXPECT_EQ (processor.frameNoise[0],
                   std::vector<float> (size_t (frameCount (processor.tables[0])), 0.0f));
        EXPECT_TRUE (processor.tablesDirty.load());
        EXPECT_EQ (panel->tableBox.getSelectedId(), 0);
        EXPECT_EQ (panel->tableBox.getText(), file.getFileNameWithoutExtension());
    }
    else
    {
        EXPECT_EQ (statuses[0], "Could not load " + file.getFileName() + ": " + kind.status);
        EXPECT_EQ (processor.tables[0], tableBefore);
        EXPECT_EQ (processor.tableNames[0], "Classic");
        EXPECT_EQ (processor.frameNoise[0], noiseBefore);
        EXPECT_FALSE (processor.tablesDirty.load());
    }
}

INSTANTIATE_TEST_SUITE_P (OscPanel, PanelLoads,
                          testing::Combine (testing::ValuesIn (kLoadCases),
                                            testing::Values (Way::chooser, Way::drop)),
                          [] (const testing::TestParamInfo<std::tuple<LoadCase, Way>>& info)
                          {
                              // Names read like taggedWav_chosen or surgeShort_dropped, so a
                              // failing instance shows both the file kind and the route.
                              return std::string (std::get<0> (info.param).label) +
                                     (std::get<1> (info.param) == Way::chooser ? "_chosen" : "_dropped");
                          });

TEST_F (OscPanelTest, ChooserCancelledOrNotAFileLoadsNothing)
{
    // An empty File, as from a cancelled chooser, and a path that does not exist must both be
    // ignored: no status and no dirty flag.
    panel->loadCompletion() (juce::File());
    panel->loadCompletion() (folder.file ("missing.wav"));
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_FALSE (processor.tablesDirty.load());
}

TEST_F (OscPanelTest, ChooserFinishingAfterThePanelIsGoneChangesNothing)
{
    const auto file = folder.write ("pad.wav", wav (8 * 2048));
    // Both completions are fetched while the panel exists, then the panel is destroyed. Calling
    // them afterwards must change nothing: the table, name and dirty flag stay as useTable set
    // them, no file is written and no status is posted.
    const auto load = panel->loadCompletion();
    const auto save = panel->saveCompletion();
    panel.reset();

    load (file);
    save (folder.file ("saved.wav"));
    EXPECT_EQ (processor.tableNames[0], "Classic");
    EXPECT_EQ (processor.tables[0], makeTable ("Classic"));
    EXPECT_FALSE (processor.tablesDirty.load());
    EXPECT_FALSE (folder.file ("saved.wav").exists());
    EXPECT_TRUE (statuses.isEmpty());
}

TEST_F (OscPanelTest, AcceptsADragOfOneWavetableFile)
{
    // Accepted: a single file with a wavetable or sound extension, matched regardless of case, as
    // bank.WT shows. Refused: more than one file, or any other extension.
    EXPECT_TRUE (panel->isInterestedInFileDrag ({"/x/bank.WT"}));
    EXPECT_TRUE (panel->isInterestedInFileDrag ({"/x/pad.aiff"}));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({"/x/a.wav", "/x/b.wav"}));
    EXPECT_FALSE (panel->isInterestedInFileDrag ({"/x/notes.txt"}));

    // dragOver is set when the drag enters and cleared when it leaves.
    panel->fileDragEnter ({"/x/pad.wav"}, 10, 10);
    EXPECT_TRUE (panel->dragOver);
    panel->fileDragExit ({"/x/pad.wav"});
    EXPECT_FALSE (panel->dragOver);
}

//==============================================================================
TEST_F (OscPanelTest, SavedTableLoadsBackWithinTheFilesPrecision)
{
    const auto original = processor.tables[0];
    // Saving the Classic table writes 8 frames of 2048. Read back, each value must match within
    // 1e-4, the precision the file keeps, and the status must show that the reader found the clm
    // tag the save wrote.
    panel->saveCompletion() (folder.file ("pad.wav"));
    ASSERT_EQ (statuses.size(), 1);
    EXPECT_EQ (statuses[0], "Saved pad.wav: 8 frames of 2048");

    panel->loadWavetableFile (folder.file ("pad.wav"));
    ASSERT_EQ (processor.tables[0].size(), original.size());
    for (size_t i = 0; i < original.size(); ++i)
        ASSERT_NEAR (processor.tables[0][i], original[i], 1e-4f) << "value " << i;
    EXPECT_EQ (statuses[1], "Osc R: loaded pad.wav as a wavetable, 8 frames of 2048 (from its clm tag)");
}

TEST_F (OscPanelTest, SaveNeverReplacesAFileTheChooserDidNotConfirm)
{
    const juce::MemoryBlock keep ("keep me", 7);
    const auto existing = folder.write ("pad.wav", keep);

    // "pad" and "pad.txt" both become pad.wav, which the chooser never asked about.
    for (const char* chosen : {"pad", "pad.txt"})
    {
        // saveChosenFile gives the file a .wav extension, replacing any other, so the target here
        // is the existing pad.wav. That file must stay byte for byte the same, and no file under
        // the chosen name may appear.
        panel->saveChosenFile (folder.file (chosen));
        juce::MemoryBlock now;
        existing.loadFileAsData (now);
        EXPECT_EQ (now, keep) << chosen;
        EXPECT_FALSE (folder.file (chosen).exists()) << chosen;
        EXPECT_TRUE (statuses[statuses.size() - 1].startsWith ("Not saved: pad.wav")) << chosen;
    }

    // Chosen by its own name, the chooser confirmed it: it is replaced.
    panel->saveChosenFile (existing);
    EXPECT_EQ (statuses[statuses.size() - 1], "Saved pad.wav: 8 frames of 2048");
    EXPECT_EQ (readWavetableFile (existing).error, "");

    // A new name is simply written.
    panel->saveChosenFile (folder.file ("lead.txt"));
    EXPECT_EQ (statuses[statuses.size() - 1], "Saved lead.wav: 8 frames of 2048");
    EXPECT_TRUE (folder.file ("lead.wav").existsAsFile());
}

TEST_F (OscPanelTest, SaveOfACancelledChooserDoesNothing)
{
    panel->saveCompletion() (juce::File());
    EXPECT_TRUE (statuses.isEmpty());
}

TEST_F (OscPanelTest, SuggestedNameStaysInsideTheFolder)
{
    // start is the folder passed to suggestedSaveFile; the suggestion must be a direct child of
    // it.
    const auto start = folder.file ("start");
    // Names with separators, parent references, a drive letter, reserved characters, a leading
    // dot, an empty string or 400 characters must each yield a .wav file inside start whose name
    // does not begin with a dot.
    for (const juce::String& hostile :
         juce::StringArray{"../../etc/passwd", "..", "", "a/b\\c:d*?\"<>|", "/absolute/path",
                           "C:\\Windows\\x", ".hidden", juce::String::repeatedString ("long", 100)})
    {
        processor.tableNames[0] = hostile;
        const auto suggested = panel->suggestedSaveFile (start);
        EXPECT_EQ (suggested.getParentDirectory(), start) << hostile;
        EXPECT_TRUE (suggested.hasFileExtension ("wav")) << hostile;
        EXPECT_FALSE (suggested.getFileName().startsWithChar ('.')) << hostile;
    }
    processor.tableNames[0] = "pad";
    // An ordinary name passes through unchanged: pad becomes start/pad.wav.
    EXPECT_EQ (panel->suggestedSaveFile (start), start.getChildFile ("pad.wav"));
}

//==============================================================================
TEST_F (OscPanelTest, SoundBoxReplacesTheTableOnce)
{
    // The preview checksum is read before the change; loading a different table must alter it.
    const double checksum = panel->previewChecksum;
    panel->tableBox.setSelectedId (2, juce::sendNotificationSync); // "Organ"
    EXPECT_EQ (processor.tableNames[0], "Organ");
    EXPECT_EQ (processor.tables[0], makeTable ("Organ"));
    // Choosing a built-in sound resets its 8 frames of noise to zero and raises tablesDirty;
    // exchange clears the flag for the next check.
    EXPECT_EQ (processor.frameNoise[0], std::vector<float> (8, 0.0f));
    EXPECT_TRUE (processor.tablesDirty.exchange (false));
    EXPECT_NE (panel->previewChecksum, checksum);

    // Re-selecting the sound already chosen must not reload it: the 0.5 noise set here survives
    // and nothing is marked dirty.
    processor.frameNoise[0].assign (8, 0.5f);
    panel->tableBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (processor.tablesDirty.load());
    EXPECT_EQ (processor.frameNoise[0], std::vector<float> (8, 0.5f));
}

TEST_F (OscPanelTest, BoxShowsCustomAndImportedNames)
{
    // Custom is shown under id 100; any other name not in the box gets id 0, with the name as the
    // tooltip.
    processor.tableNames[0] = "Custom";
    panel->refresh();
    EXPECT_EQ (panel->tableBox.getSelectedId(), 100);
    processor.tableNames[0] = "pad";
    panel->refresh();
    EXPECT_EQ (panel->tableBox.getSelectedId(), 0);
    EXPECT_EQ (panel->tableBox.getTooltip(), "pad");
}

TEST_F (OscPanelTest, DirectPlaybackShowsItsBandOverThePreview)
{
    const juce::Point<int> inBand (12, 36); // left of every waterfall line
    EXPECT_EQ (paintedImage (*panel).getPixelAt (inBand.x, inBand.y), juce::Colour (0xff121216));

    // Thru at 0 means direct playback. The button text changes and the band is darkened: expected
    // to match the plain colour blended 55 percent toward black, compared by brightness within
    // 0.01.
    setParameter ("Thru", 0.0f);
    EXPECT_EQ (panel->thruButton.getButtonText(), "Direct: skips the map");
    const auto shaded = juce::Colour (0xff121216).interpolatedWith (juce::Colours::black, 0.55f);
    const auto pixel = paintedImage (*panel).getPixelAt (inBand.x, inBand.y);
    EXPECT_NEAR (pixel.getBrightness(), shaded.getBrightness(), 0.01f);

    setParameter ("Thru", 1.0f);
    EXPECT_EQ (panel->thruButton.getButtonText(), "Through map");
}

TEST_F (OscPanelTest, FrameCountKeepsClearOfTheDirectBand)
{
    // The preview's small texts (frame numbers) drawn into an area.
    auto smallTextIn = [this] (juce::Rectangle<float> area)
    {
        int count = 0;
        for (const auto& glyph : Zarv::EditorTest::glyphsPaintedBy (*panel))
            count += glyph.fontHeight < 11.0f && glyph.bounds.intersects (area) ? 1 : 0;
        return count;
    };
    // band is the strip the direct-mode shading covers. belowBand is just under it, where the
    // frame count must appear once the shading is on.
    const juce::Rectangle<float> band (10.0f, 34.0f, 210.0f, 18.0f);
    const juce::Rectangle<float> belowBand (195.0f, 52.0f, 22.0f, 14.0f);
    EXPECT_GT (smallTextIn (band), 0); // the count in the preview's corner
    setParameter ("Thru", 0.0f);
    EXPECT_EQ (smallTextIn (band), 0);
    EXPECT_GT (smallTextIn (belowBand), 0);
}

TEST_F (OscPanelTest, PreviewIsBuiltOnceAndOnlyTheMarkerFollowsPosition)
{
    // The first paint builds the cached preview. Its pixel-data pointer identifies that buffer, so
    // comparing pointers tells a rebuild from a reuse.
    paintedImage (*panel);
    const auto* pixels = panel->previewImage.getPixelData();
    // The image is 420 wide and 2 * 98 = 196 high, with one preview wave per frame of the 8-frame
    // Classic table.
    ASSERT_EQ (panel->previewImage.getWidth(), 420);
    ASSERT_EQ (panel->previewImage.getHeight(), 2 * (kHeight - 42));
    ASSERT_EQ (panel->previewWaves.size(), 8u);

    setParameter ("Pos", 0.5f);
    const auto image = paintedImage (*panel);
    // Moving Pos must repaint only the marker; the cached image keeps the same buffer.
    EXPECT_EQ (panel->previewImage.getPixelData(), pixels);

    // The marker's white line passes through the wave halfway between frames 4 and 5.
    const auto wave = interpolatedWave (panel->previewWaves, 0.5f);
    // Worked point at j = 40 with a = 98. x = 16 + 31.5 + 135 * 40 / 127, about 90.0. y = 34 + 98
    // - 16.66 - 5 - 24.5 - 16.66 * wave[40], about 85.8 - 16.66 * wave[40]. Pos 0.5 enters both
    // the 31.5 and the 24.5.
    const float a = float (kHeight - 42);
    const int j = 40;
    const float x = 16.0f + 63.000004f * 0.5f + 135.0f * float (j) / 127.0f;
    const float y = 34.0f + a - 0.17f * a - 5.0f - 0.5f * a * 0.5f - 0.17f * a * wave[size_t (j)];
    EXPECT_GT (brightestNear (image, x, y), 0.95f);

    processor.tables[0][0] += 0.5f; // a value the checksum reads
    paintedImage (*panel);
    // The changed value alters the checksum, so this paint must build a new image buffer.
    EXPECT_NE (panel->previewImage.getPixelData(), pixels);
}

TEST_F (OscPanelTest, MarkerFollowsAPlayingVoiceOnlyWhileTheOscillatorIsOn)
{
    // Pos is 0, but a voice reports frame position 1.0. While On, the marker must be drawn at the
    // last frame; once off, that spot must no longer be bright.
    setParameter ("Pos", 0.0f);
    setParameter ("On", 1.0f);
    processor.engine.framePos[0].store (1.0f);
    const auto playing = paintedImage (*panel);
    setParameter ("On", 0.0f);
    const auto off = paintedImage (*panel);

    // Where the marker sits at the last frame: the white line's left end.
    const auto wave = interpolatedWave (panel->previewWaves, 1.0f);
    // At full position the offsets become 63.000004 and 0.5 * a. For j = 64: x = 16 + 63 + 135 *
    // 64 / 127, about 147.0, and y = 34 + 98 - 16.66 - 5 - 49 - 16.66 * wave[64], about 61.3 -
    // 16.66 * wave[64].
    const float a = float (kHeight - 42);
    const int j = 64;
    const float y = 34.0f + a - 0.17f * a - 5.0f - 0.5f * a - 0.17f * a * wave[size_t (j)];
    const float x = 16.0f + 63.000004f + 135.0f * float (j) / 127.0f;
    EXPECT_GT (brightestNear (playing, x, y), 0.95f);
    EXPECT_LT (brightestNear (off, x, y), 0.95f);
    processor.engine.framePos[0].store (-1.0f);
}

TEST_F (OscPanelTest, ClickOnThePreviewOpensTheWaveEditorAndADragMovesPosition)
{
    // A press that moves 2 pixels before release still counts as a click on the preview and asks
    // to open the wave editor for oscillator 0.
    const juce::Point<float> start (100.0f, 80.0f);
    panel->mouseDown (mouseAt (*panel, start));
    panel->mouseDrag (mouseAt (*panel, start + juce::Point<float> (2.0f, 2.0f), start));
    panel->mouseUp (mouseAt (*panel, start + juce::Point<float> (2.0f, 2.0f), start));
    EXPECT_EQ (opened, std::vector<int>{0});

    const float before = position();
    // A press at the top edge, y = 34, then drags: the first drag event at the press point leaves
    // Pos as it was. Six pixels down gives 1 - 6 / 98, about 0.939; far below clamps to 0; back at
    // the top gives 1.
    const juce::Point<float> top (100.0f, 34.0f);
    panel->mouseDown (mouseAt (*panel, top));
    panel->mouseDrag (mouseAt (*panel, top, top));
    EXPECT_EQ (position(), before); // not moved yet
    panel->mouseDrag (mouseAt (*panel, {100.0f, 40.0f}, top));
    EXPECT_NEAR (position(), 1.0f - 6.0f / float (kHeight - 42), 1e-5f);
    panel->mouseDrag (mouseAt (*panel, {100.0f, 500.0f}, top));
    EXPECT_EQ (position(), 0.0f);
    panel->mouseDrag (mouseAt (*panel, {100.0f, 34.0f}, top));
    EXPECT_EQ (position(), 1.0f);
    panel->mouseUp (mouseAt (*panel, {100.0f, 34.0f}, top));
    // Ending that drag is not a click, so the wave editor was still opened only once.
    EXPECT_EQ (opened.size(), 1u);

    // At x = 225 the press lies outside the preview, so neither Pos nor the opened list may
    // change.
    const juce::Point<float> outside (225.0f, 80.0f);
    panel->mouseDown (mouseAt (*panel, outside));
    panel->mouseDrag (mouseAt (*panel, {225.0f, 130.0f}, outside));
    panel->mouseUp (mouseAt (*panel, {225.0f, 130.0f}, outside));
    EXPECT_EQ (position(), 1.0f);
    EXPECT_EQ (opened.size(), 1u);
}

} // namespace
