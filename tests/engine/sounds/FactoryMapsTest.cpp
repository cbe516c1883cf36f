/*
 * Checks the twelve factory map painters, each of which fills a whole MapImage for a note of a
 * given length in seconds, together with vowelMask. The helpers convert rows to heights (0 at the
 * bottom, 1 at the top) and frequencies or harmonic numbers to heights on a ten-octave scale, so a
 * test can ask what a painter put at a given pitch and time. A parameterised suite compares chosen
 * pixels with the colour formulas and repaints over a dirtied image to show that painting is
 * repeatable and covers every pixel; the plain tests check each map's overall shape.
 */
#include "engine/sounds/FactoryMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Painter = void (*) (Zarv::MapImage&, float);

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

// Height of a row's centre, 0 at the bottom and 1 at the top.
double rowHeight (int y)
{
    // Row 0 is the top row, so height falls as y grows.
    return 1.0 - (y + 0.5) / Zarv::kMapHeight;
}

// Map height of a frequency in Hz and of a harmonic number.
double frequencyHeight (double hertz)
{
    // 20 Hz is height 0, each doubling adds 0.1 and 20480 Hz is 1; 480 Hz gives about 0.46 and 120
    // Hz about 0.26.
    return std::log2 (hertz / 20.0) / 10.0;
}
double harmonicHeight (double harmonic)
{
    // Harmonic 1 sits at 0.1 and each doubling adds 0.1, so harmonic 2 is at 0.2 and harmonic 16
    // at 0.5.
    return (std::log2 (harmonic) + 1.0) / 10.0;
}

int rowAtHeight (double height)
{
    // Inverse of rowHeight, rounded to the nearest row.
    return static_cast<int> (std::lround ((1.0 - height) * Zarv::kMapHeight - 0.5));
}

double columnSeconds (int x, double length)
{
    // Time at the centre of column x, for a note of the given length.
    return (x + 0.5) / Zarv::kMapWidth * length;
}

Zarv::MapImage paint (Painter painter, float length)
{
    Zarv::MapImage map;
    painter (map, length);
    return map;
}

bool columnsAllEqual (const Zarv::MapImage& map)
{
    // Compares each column with column 0, so true means the map does not change over time.
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 1; x < Zarv::kMapWidth; ++x)
            for (int c = 0; c < 3; ++c)
                if (map.at (x, y, c) != map.at (0, y, c))
                    return false;
    return true;
}

// The row in column x (among rows [top, bottom]) where channel c is brightest.
int brightestRow (const Zarv::MapImage& map, int x, int channel, int top, int bottom)
{
    // Ties keep the highest row (smallest y), because only a strictly brighter pixel replaces the
    // best.
    int best = top;
    for (int y = top; y <= bottom; ++y)
        if (map.at (x, y, channel) > map.at (x, best, channel))
            best = y;
    return best;
}

//==============================================================================
// Pixels worked out from the colour formulas (in double precision, so one step of rounding
// may differ from the single-precision renderer).
struct ExpectedPixel
{
    // Column, row and the expected red, green and blue values.
    int x, y;
    int rgb[3];
};

struct MapCase
{
    // name labels the instantiated test, and length is the note length in seconds passed to
    // painter.
    const char* name;
    Painter painter;
    float length;
    std::vector<ExpectedPixel> pixels;
};

const std::vector<MapCase>& mapCases()
{
    // Built once and shared by both parameterised tests; pixel values were worked out in double
    // precision, so the check allows an error of 1.
    static const std::vector<MapCase> cases{
        {"Init",
         Zarv::paintInitMap,
         2.0f,
         {{0, 102, {32, 32, 32}},
          {7, 146, {167, 167, 167}},
          {90, 124, {95, 95, 95}},
          {511, 157, {200, 200, 200}}}},
        {"CopperPluck",
         Zarv::paintCopperPluckMap,
         2.5f,
         {{0, 135, {112, 0, 0}},
          {33, 289, {213, 227, 0}},
          {90, 300, {153, 186, 0}},
          {200, 355, {86, 127, 0}},
          {511, 377, {16, 43, 0}}}},
        {"GlassBell",
         Zarv::paintGlassBellMap,
         6.0f,
         {{0, 168, {42, 42, 42}},
          {33, 245, {231, 205, 156}},
          {90, 355, {196, 141, 68}},
          {333, 267, {96, 29, 2}},
          {511, 377, {57, 9, 0}}}},
        {"RubberBass",
         Zarv::paintRubberBassMap,
         1.2f,
         {{0, 190, {132, 0, 0}},
          {0, 278, {217, 43, 0}},
          {7, 267, {217, 0, 0}},
          {33, 289, {217, 215, 0}},
          {511, 289, {0, 215, 0}}}},
        {"Snare",
         Zarv::paintSnareMap,
         0.5f,
         {{0, 144, {0, 0, 241}},
          {60, 93, {0, 0, 142}},
          {7, 267, {230, 0, 0}},
          {33, 278, {160, 0, 0}},
          {200, 311, {16, 0, 0}}}},
        {"BreathFlute",
         Zarv::paintBreathFluteMap,
         2.5f,
         {{3, 200, {0, 0, 229}},
          {33, 135, {0, 0, 96}},
          {90, 190, {0, 0, 116}},
          {20, 276, {245, 0, 147}},
          {333, 322, {251, 0, 115}},
          {511, 377, {219, 0, 115}}}},
        {"TalkingPad",
         Zarv::paintTalkingPadMap,
         6.0f,
         {{0, 108, {96, 89, 0}},
          {7, 171, {95, 182, 0}},
          {33, 195, {184, 107, 0}},
          {256, 180, {64, 252, 0}},
          {400, 198, {255, 160, 0}}}},
        {"AuroraPad",
         Zarv::paintAuroraPadMap,
         10.0f,
         {{0, 179, {47, 0, 61}},
          {7, 311, {176, 178, 0}},
          {90, 234, {194, 86, 208}},
          {333, 212, {0, 12, 155}},
          {511, 322, {53, 48, 0}}}},
        {"Zap",
         Zarv::paintZapMap,
         0.6f,
         {{0, 105, {0, 120, 0}},
          {0, 357, {127, 0, 0}},
          {3, 324, {222, 0, 0}},
          {60, 150, {0, 199, 0}},
          {90, 258, {146, 0, 0}},
          {333, 300, {0, 67, 0}}}},
        {"HollowKeys",
         Zarv::paintHollowKeysMap,
         4.0f,
         {{0, 168, {47, 0, 0}},
          {33, 168, {52, 14, 0}},
          {90, 377, {149, 45, 0}},
          {333, 267, {6, 221, 0}},
          {511, 377, {117, 76, 0}}}},
        {"VowelScan",
         Zarv::paintVowelScanMap,
         4.0f,
         {{0, 135, {31, 0, 0}}, {7, 245, {255, 48, 0}}, {90, 179, {198, 0, 0}}, {511, 267, {255, 194, 0}}}},
        {"SweepPluck",
         Zarv::paintSweepPluckMap,
         2.0f,
         {{0, 113, {46, 46, 0}},
          {33, 366, {229, 229, 0}},
          {200, 179, {133, 133, 0}},
          {511, 377, {48, 48, 0}}}},
    };
    return cases;
}

class FactoryMapPainting : public testing::TestWithParam<MapCase>
{
};

TEST_P (FactoryMapPainting, MatchesTheColourFormulasAtChosenPixels)
{
    const auto& testCase = GetParam();
    const auto map = paint (testCase.painter, testCase.length);
    // Each listed pixel's three channels must be within 1 of the formula value.
    for (const auto& pixel : testCase.pixels)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR (map.at (pixel.x, pixel.y, c), pixel.rgb[c], 1)
                << "pixel (" << pixel.x << ", " << pixel.y << ") channel " << c;
}

// Two paintings over different old contents agree byte for byte: nothing of the old map and
// nothing random survives (the noise of "Aurora pad" comes from fixed seeds).
TEST_P (FactoryMapPainting, IsDeterministicAndOverwritesEveryPixel)
{
    const auto& testCase = GetParam();
    Zarv::MapImage first;
    Zarv::MapImage second;
    // second starts with every byte at 0xa5 while first is default-constructed, so any pixel a
    // painter left untouched would differ.
    std::fill (second.pixels.begin(), second.pixels.end(), std::uint8_t (0xa5));
    testCase.painter (first, testCase.length);
    testCase.painter (second, testCase.length);
    EXPECT_TRUE (first == second);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P (AllTwelve, FactoryMapPainting, testing::ValuesIn (mapCases()),
                          [] (const testing::TestParamInfo<MapCase>& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST (FactoryMaps, InitIsWhiteUpToHalfHeightAndBlackFromFourFifths)
{
    // At every length, rows at heights up to 0.5 are white and rows from 0.8 up are black; the
    // blend between them is not checked, and no column differs from column 0.
    for (const float length : {0.05f, 2.0f, 12.0f})
    {
        const auto map = paint (Zarv::paintInitMap, length);
        for (int y = 0; y < Zarv::kMapHeight; ++y)
        {
            const double v = rowHeight (y);
            if (v > 0.5 && v < 0.8)
                continue;
            const int expected = v <= 0.5 ? 255 : 0;
            for (int x = 0; x < Zarv::kMapWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ (map.at (x, y, c), expected) << "x " << x << " y " << y;
        }
        EXPECT_TRUE (columnsAllEqual (map));
    }
}

TEST (FactoryMaps, VowelScanIsTwoStillLowpasses)
{
    // Red is full below 480 Hz (height about 0.46) and dark from 0.7 up, green is full below 120
    // Hz (about 0.26) and dark from 0.4 up, and blue is never lit. Painting for 0.5 s gives the
    // same map, so neither lowpass moves.
    const auto map = paint (Zarv::paintVowelScanMap, 4.0f);
    EXPECT_TRUE (columnsAllEqual (map));
    EXPECT_TRUE (map == paint (Zarv::paintVowelScanMap, 0.5f));
    for (int y = 0; y < Zarv::kMapHeight; ++y)
    {
        const double v = rowHeight (y);
        if (v <= frequencyHeight (480.0))
        {
            EXPECT_EQ (map.at (0, y, kRed), 255);
        }
        if (v >= 0.7)
        {
            EXPECT_EQ (map.at (0, y, kRed), 0);
        }
        if (v <= frequencyHeight (120.0))
        {
            EXPECT_EQ (map.at (0, y, kGreen), 255);
        }
        if (v >= 0.4)
        {
            EXPECT_EQ (map.at (0, y, kGreen), 0);
        }
        EXPECT_EQ (map.at (0, y, kBlue), 0);
    }
}

TEST (FactoryMaps, CopperPluckNeverBrightensUpwardsOrAlongTheNote)
{
    // Row y - 1 lies above row y and column x - 1 is earlier, so red and green may only dim going
    // up and going on in time; blue stays 0.
    const auto map = paint (Zarv::paintCopperPluckMap, 2.5f);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_EQ (map.at (x, y, kBlue), 0);
            for (const int c : {kRed, kGreen})
            {
                if (y > 0)
                {
                    ASSERT_LE (map.at (x, y - 1, c), map.at (x, y, c)) << "x " << x << " y " << y;
                }
                if (x > 0)
                {
                    ASSERT_LE (map.at (x, y, c), map.at (x - 1, y, c)) << "x " << x << " y " << y;
                }
            }
        }
}

TEST (FactoryMaps, GlassBellFadesBlueThenGreenThenRed)
{
    // Below height 0.45 the first column is near white in every channel, and by the last column
    // blue has fallen below green and green below red.
    const auto map = paint (Zarv::paintGlassBellMap, 6.0f);
    const int last = Zarv::kMapWidth - 1;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
    {
        if (rowHeight (y) >= 0.45)
            continue;
        for (int c = 0; c < 3; ++c)
            EXPECT_GE (map.at (0, y, c), 250) << "y " << y;
        EXPECT_LT (map.at (last, y, kBlue), map.at (last, y, kGreen));
        EXPECT_LT (map.at (last, y, kGreen), map.at (last, y, kRed));
    }
}

TEST (FactoryMaps, SnareKeepsBodyAndNoiseInTheirBands)
{
    // The 70–450 Hz body holds red alone, blue noise lives only above 700 Hz, and green is never
    // lit. At column 0, red decays from 255 with a 0.07 s time constant at that column's centre
    // time.
    const auto map = paint (Zarv::paintSnareMap, 0.5f);
    const double bodyBottom = frequencyHeight (70.0);
    const double bodyTop = frequencyHeight (450.0);
    const double noiseBottom = frequencyHeight (700.0);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
    {
        const double v = rowHeight (y);
        const bool inBody = v > bodyBottom && v < bodyTop;
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_EQ (map.at (x, y, kGreen), 0);
            if (!inBody)
            {
                ASSERT_EQ (map.at (x, y, kRed), 0) << "y " << y;
            }
            if (inBody || v < noiseBottom)
            {
                ASSERT_EQ (map.at (x, y, kBlue), 0) << "y " << y;
            }
        }
        if (inBody)
        {
            EXPECT_NEAR (map.at (0, y, kRed), 255.0 * std::exp (-columnSeconds (0, 0.5) / 0.07), 1.0);
        }
    }
}

TEST (FactoryMaps, BreathFluteBurstsThenSettles)
{
    // Red steps with height: 0 from harmonic 6 up, 128 from harmonic 3.5 up, and about 237 below
    // that. Blue is about 230 below harmonic 100 in columns before 0.08 s, and 115 below height
    // 0.2 after that.
    const float length = 2.5f;
    const auto map = paint (Zarv::paintBreathFluteMap, length);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
    {
        const double v = rowHeight (y);
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_EQ (map.at (x, y, kGreen), 0);
            if (v >= harmonicHeight (6.0))
            {
                ASSERT_EQ (map.at (x, y, kRed), 0);
            }
            else if (v >= harmonicHeight (3.5))
            {
                ASSERT_EQ (map.at (x, y, kRed), 128);
            }
            else
                ASSERT_NEAR (map.at (x, y, kRed), 237, 18); // 0.93 +- 0.07

            const bool burst = columnSeconds (x, length) < 0.08;
            if (burst && v < harmonicHeight (100.0))
            {
                ASSERT_NEAR (map.at (x, y, kBlue), 230, 1) << "x " << x << " y " << y;
            }
            if (!burst && v < 0.2)
            {
                ASSERT_EQ (map.at (x, y, kBlue), 115);
            }
        }
    }
}

TEST (FactoryMaps, TalkingPadGlidesThroughTheVowelsWithGreenThreeAhead)
{
    // Red and green never drop below 64, and blue is always 0.
    const auto map = paint (Zarv::paintTalkingPadMap, 6.0f);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_GE (map.at (x, y, kRed), 64);
            ASSERT_GE (map.at (x, y, kGreen), 64);
            ASSERT_EQ (map.at (x, y, kBlue), 0);
        }

    // Green's first quarter (vowel 3 to 4) is red's last quarter.
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth / 4; ++x)
            ASSERT_EQ (map.at (x, y, kGreen), map.at (x + 3 * Zarv::kMapWidth / 4, y, kRed));

    // The first formants: red starts on vowel 0 (730 Hz) and ends on vowel 4 (300 Hz),
    // green starts on vowel 3 (570 Hz) and ends on vowel 2 (270 Hz).
    const int last = Zarv::kMapWidth - 1;
    EXPECT_EQ (map.at (0, rowAtHeight (frequencyHeight (730.0)), kRed), 255);
    EXPECT_EQ (map.at (last, rowAtHeight (frequencyHeight (300.0)), kRed), 255);
    EXPECT_EQ (map.at (0, rowAtHeight (frequencyHeight (570.0)), kGreen), 255);
    EXPECT_EQ (map.at (last, rowAtHeight (frequencyHeight (270.0)), kGreen), 255);
}

TEST (FactoryMaps, AuroraPadFloorsRedAndGreenButNotBlue)
{
    // Below harmonic 1.5 (height about 0.16) red and green stay at 178 or more while blue
    // somewhere falls under 100; from harmonic 40 (about 0.63) up every channel is 0. Columns
    // differ, yet 1 s paints the same map as 10 s.
    const auto map = paint (Zarv::paintAuroraPadMap, 10.0f);
    int darkestBlueAtTheBottom = 255;
    for (int y = 0; y < Zarv::kMapHeight; ++y)
    {
        const double v = rowHeight (y);
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            if (v < harmonicHeight (1.5))
            {
                ASSERT_GE (map.at (x, y, kRed), 178);
                ASSERT_GE (map.at (x, y, kGreen), 178);
                darkestBlueAtTheBottom = std::min<int> (darkestBlueAtTheBottom, map.at (x, y, kBlue));
            }
            if (v >= harmonicHeight (40.0))
            {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ (map.at (x, y, c), 0);
            }
        }
    }
    EXPECT_LT (darkestBlueAtTheBottom, 100);
    EXPECT_FALSE (columnsAllEqual (map));
    EXPECT_TRUE (map == paint (Zarv::paintAuroraPadMap, 1.0f)); // position, not time
}

TEST (FactoryMaps, ZapLinesCrossAndTheThumpDecays)
{
    const double length = 0.6;
    // On the bottom row red decays from 127.5 with a 0.1 s time constant.
    const auto map = paint (Zarv::paintZapMap, float (length));
    const int bottom = Zarv::kMapHeight - 1;
    for (const int x : {0, 40, 85, 170, 300})
    {
        const double expected = 127.5 * std::exp (-columnSeconds (x, length) / 0.1);
        EXPECT_NEAR (map.at (x, bottom, kRed), expected, 1.0) << "x " << x;
    }

    // Line centres at a given time: harmonic 1.5 rising 6 octaves in 0.35 s (red) and harmonic
    // 64 falling 5 octaves in 0.4 s (green). Red starts below green and ends above it.
    for (const int x : {0, 256})
    {
        // At x = 0 red starts at harmonic 1.5 (height about 0.16) and green at harmonic 64 (height
        // 0.7), so red's row index is larger; by x = 256 they have crossed.
        const double s = columnSeconds (x, length);
        const double up = 1.5 * std::pow (2.0, 6.0 * s / 0.35);
        const double down = 64.0 * std::pow (2.0, -5.0 * s / 0.4);
        EXPECT_NEAR (brightestRow (map, x, kRed, 0, bottom), rowAtHeight (harmonicHeight (up)), 1) << x;
        EXPECT_NEAR (brightestRow (map, x, kGreen, 0, bottom), rowAtHeight (harmonicHeight (down)), 1) << x;
    }
    EXPECT_GT (brightestRow (map, 0, kRed, 0, bottom), brightestRow (map, 0, kGreen, 0, bottom));
    EXPECT_LT (brightestRow (map, 256, kRed, 0, bottom), brightestRow (map, 256, kGreen, 0, bottom));
}

TEST (FactoryMaps, HollowKeysPutsOddHarmonicsInRedAndEvenInGreen)
{
    const auto map = paint (Zarv::paintHollowKeysMap, 4.0f);
    // At rows for odd harmonics green is at most 3, and at rows for even ones red is at most 3.
    for (int x = 0; x < Zarv::kMapWidth; ++x)
    {
        for (const int odd : {1, 3, 5, 7})
            ASSERT_LE (map.at (x, rowAtHeight (harmonicHeight (odd)), kGreen), 3) << "harmonic " << odd;
        for (const int even : {2, 4, 6})
            ASSERT_LE (map.at (x, rowAtHeight (harmonicHeight (even)), kRed), 3) << "harmonic " << even;
    }
    // Green (the even harmonics) swells in from nothing.
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        EXPECT_LE (map.at (0, y, kGreen), 1);
    // By the last column, green at harmonic 2 has grown past 150.
    EXPECT_GT (map.at (Zarv::kMapWidth - 1, rowAtHeight (harmonicHeight (2)), kGreen), 150);
}

TEST (FactoryMaps, SweepPluckIsAFadingYellowLowpass)
{
    // Red equals green everywhere, which makes yellow; blue is 0, and no pixel is brighter than
    // the one in the column before it.
    const auto map = paint (Zarv::paintSweepPluckMap, 2.0f);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_EQ (map.at (x, y, kRed), map.at (x, y, kGreen));
            ASSERT_EQ (map.at (x, y, kBlue), 0);
            if (x > 0)
            {
                ASSERT_LE (map.at (x, y, kRed), map.at (x - 1, y, kRed));
            }
        }
}

TEST (FactoryMaps, RubberBassKeepsAStillGreenBandUnderAClosingRedFilter)
{
    // Green is the same in every column, and blue is 0.
    const auto map = paint (Zarv::paintRubberBassMap, 1.2f);
    for (int y = 0; y < Zarv::kMapHeight; ++y)
        for (int x = 0; x < Zarv::kMapWidth; ++x)
        {
            ASSERT_EQ (map.at (x, y, kGreen), map.at (0, y, kGreen));
            ASSERT_EQ (map.at (x, y, kBlue), 0);
        }
    // The cut-off falls from harmonic 16 to harmonic 2: red lights height 0.45 only at the start.
    const int last = Zarv::kMapWidth - 1;
    // Harmonic 16 is at height 0.5 and harmonic 2 at 0.2, so 0.45 is under the cut-off only at the
    // start, while 0.15 is still under it at the end.
    EXPECT_GT (map.at (0, rowAtHeight (0.45), kRed), 200);
    EXPECT_EQ (map.at (last, rowAtHeight (0.45), kRed), 0);
    EXPECT_GT (map.at (last, rowAtHeight (0.15), kRed), 200);
}

//==============================================================================
TEST (VowelMask, StaysBetweenTheFloorAndOne)
{
    // vowelMask takes five vowel indices, a position through the note from 0 to 1 and a height; it
    // gives 1 on a formant and a floor of 0.25 far from any, as at height 0.99.
    const int vowels[5] = {0, 1, 2, 3, 4};
    EXPECT_FLOAT_EQ (Zarv::vowelMask (vowels, 0.0f, 0.99f), 0.25f);
    // At position 0, both 730 Hz and 1090 Hz give the full mask.
    EXPECT_FLOAT_EQ (Zarv::vowelMask (vowels, 0.0f, float (frequencyHeight (730.0))), 1.0f);
    EXPECT_FLOAT_EQ (Zarv::vowelMask (vowels, 0.0f, float (frequencyHeight (1090.0))), 1.0f);
    // Halfway between vowel 0 and vowel 1 the first formant sits at 630 Hz.
    EXPECT_FLOAT_EQ (Zarv::vowelMask (vowels, 0.125f, float (frequencyHeight (630.0))), 1.0f);
    // Five vowels split the note into four equal segments, so 0.125 is halfway through the first.
    // The loop then sweeps heights at position 0.6 to show the mask never leaves 0.25 to 1.
    for (float v = 0.0f; v <= 1.0f; v += 0.01f)
    {
        const float mask = Zarv::vowelMask (vowels, 0.6f, v);
        EXPECT_GE (mask, 0.25f);
        EXPECT_LE (mask, 1.0f);
    }
}

TEST (VowelMask, HoldsItsEndVowelsOutsideTheNoteAndStrayIndices)
{
    // Positions below 0 and NaN act as 0, positions above 1 act as 1, and out-of-range indices are
    // clamped, so -3 acts as 0 and 9 as 4 near the ends of the note where those entries are used.
    const int vowels[5] = {0, 1, 2, 3, 4};
    const int stray[5] = {-3, 1, 2, 3, 9};
    for (float v = 0.0f; v <= 1.0f; v += 0.05f)
    {
        EXPECT_EQ (Zarv::vowelMask (vowels, -2.0f, v), Zarv::vowelMask (vowels, 0.0f, v));
        EXPECT_EQ (Zarv::vowelMask (vowels, 5.0f, v), Zarv::vowelMask (vowels, 1.0f, v));
        EXPECT_EQ (Zarv::vowelMask (vowels, std::nanf (""), v), Zarv::vowelMask (vowels, 0.0f, v));
        EXPECT_EQ (Zarv::vowelMask (stray, 0.1f, v), Zarv::vowelMask (vowels, 0.1f, v));
        EXPECT_EQ (Zarv::vowelMask (stray, 0.9f, v), Zarv::vowelMask (vowels, 0.9f, v));
    }
}

} // namespace
