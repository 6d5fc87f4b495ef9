// Subject distance read-out and flash band: every level on every camera type against the table
// of read-outs and bands, and the start-up band rule.
#include "support/station_parts.h"
#include "camera_control/subject_distance.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "camera_link/camera_link.h"
#include "station/main_window_ids.h"
#include "support/recording_controls.h"

namespace {

// ---- Expected read-outs, by flash level - 1 (levels 1..32) ---------------------------------

struct TextAndBand {
    const char* text;
    int band;
};

// Type 1 "PTZ Rev1": text only.
constexpr const char* PTZ_REV1[32] = {
    "10 in ",     "10 in ",     "10 in ",     "10 in ",      // levels 1-4
    "10 in ",     "10 in ",     "1.4 Feet",   " 1.5 Feet",   // levels 5-8
    "1.6 Feet",   "1.8 Feet",   "1.85 Feet",  "1.9 Feet ",   // levels 9-12
    "2 Feet",     " 2.4 Feet",  " 2.7 Feet ", " 2.9 Feet ",  // levels 13-16
    " 3.7 Feet ", " 3.9 Feet ", " 4 Feet ",   " 4.2 Feet ",  // levels 17-20
    " 4.8 Feet ", " 5.2 Feet ", " 6.2 Feet ", " 7 Feet ",    // levels 21-24
    " 8 Feet ",   " 8.5 Feet ", " 9 Feet ",   " 9.8 Feet ",  // levels 25-28
    " 10.5 Feet", " 11 Feet",   " 11.5 Feet", " 12 Feet",    // levels 29-32
};
// Type 3 "Zoom Rev 2": text and band.
constexpr TextAndBand ZOOM_REV2[32] = {
    {"Under 1.2 Feet ", 1}, {"Under 1.2 Feet ", 1}, {"Under 1.2 Feet ", 1}, {"Under 1.2 Feet ", 1},  // levels 1-4
    {"Under 1.2 Feet ", 1}, {"Under 1.2 Feet ", 1}, {" 1.2 Feet", 1},       {" 1.5 Feet", 2},        // levels 5-8
    {" 2.0 Feet", 2},       {" 2.2 Feet", 2},       {" 2.3 Feet", 1},       {" 2.5 Feet ", 3},       // levels 9-12
    {" 2.8 Feet", 3},       {" 3.0 Feet", 3},       {" 3.2 Feet ", 3},      {" 3.6 Feet ", 4},       // levels 13-16
    {" 4 Feet ", 4},        {" 4.8 Feet ", 4},      {" 5 Feet ", 5},        {" 5.6 Feet ", 5},       // levels 17-20
    {" 6.8 Feet ", 5},      {" 7.8 Feet ", 6},      {" 8.9 Feet ", 6},      {" 10.5 Feet ", 6},      // levels 21-24
    {" 11 Feet ", 6},       {" 12.6 Feet ", 6},     {" 14.8 Feet ", 6},     {" 15.5 Feet ", 7},      // levels 25-28
    {" 16 Feet", 7},        {" 16.3 Feet", 7},      {" 16.8 Feet", 8},      {" 17 Feet", 8},         // levels 29-32
};
// Type 4 "PTZ Rev 2": text only.
constexpr const char* PTZ_REV2[32] = {
    "Under 1.2 Feet ", "Under 1.2 Feet ", "Under 1.2 Feet ", "Under 1.2 Feet ",  // levels 1-4
    "Under 1.2 Feet ", "Under 1.2 Feet ", " 1.5 Feet",       " 1.7 Feet",        // levels 5-8
    " 1.8 Feet",       " 2.0 Feet",       " 2.2 Feet ",      " 2.3 Feet ",       // levels 9-12
    " 2.4 Feet ",      " 2.5 Feet ",      " 2.6 Feet ",      " 2.7 Feet ",       // levels 13-16
    " 2.75 Feet ",     " 2.8 Feet ",      " 2.9 Feet ",      " 3 Feet ",         // levels 17-20
    " 3.3 Feet ",      " 3.8 Feet ",      " 4 Feet ",        " 4.5 Feet ",       // levels 21-24
    " 5 Feet ",        " 5.5 Feet ",      " 6 Feet ",        " 6.5 Feet ",       // levels 25-28
    " 7 Feet ",        " 8 Feet",         " 9 Feet ",        " 10 Feet ",        // levels 29-32
};
// Type 5 "PTZ Rev 3": text and band.
constexpr TextAndBand PTZ_REV3[32] = {
    {"Under 3 Inches ", 1}, {" 4 Inches ", 1},    {" 5 Inches ", 1},    {" 6 Inches ", 1},     // levels 1-4
    {" 6.5  Inches ", 1},   {" 8 inches ", 1},    {" 1 Foot", 1},       {" 1.2 Feet", 2},      // levels 5-8
    {" 1.3 Feet", 2},       {" 1.5 Feet", 2},     {" 1.6 Feet", 3},     {" 1.8 Feet", 3},      // levels 9-12
    {" 2 Feet", 3},         {" 2.5 Feet", 4},     {" 3 Feet", 4},       {" 3.5 Feet", 4},      // levels 13-16
    {" 4 Feet", 4},         {" 5 Feet", 5},       {" 5.5 Feet", 5},     {" 6 Feet", 5},        // levels 17-20
    {" 7 Feet", 6},         {" 8 Feet", 6},       {" 9 Feet", 6},       {" 10 Feet", 6},       // levels 21-24
    {" 11 Feet", 7},        {" 11.5 Feet", 7},    {" 12 Feet", 7},      {" 12.5 Feet", 7},     // levels 25-28
    {" 13 Feet", 8},        {" 14 - 15 Feet", 8}, {" 16 - 17 Feet", 8}, {" 18 -20 Feet ", 8},  // levels 29-32
};

// What UpdateSubjectDistance shows for a type and level; no value where it changes nothing. A
// band of 0 means the type sets no band.
std::optional<TextAndBand> ExpectedReadOut(int cameraType, int level)
{
    if (level < 1 || level > 32)
        return std::nullopt;
    switch (cameraType) {
    case 1:
        return TextAndBand{PTZ_REV1[level - 1], 0};
    case 3:
        return ZOOM_REV2[level - 1];
    case 4:
        return TextAndBand{PTZ_REV2[level - 1], 0};
    case 5:
        return PTZ_REV3[level - 1];
    default:
        return std::nullopt;
    }
}

// ---- Expected start-up bands: inclusive level ranges of bands 1..8 -------------------------

struct LevelRange {
    int first;
    int last;
};
constexpr LevelRange ZOOM_REV2_BANDS[8] = {{0, 11},  {12, 15}, {16, 18}, {19, 21},
                                           {22, 24}, {25, 27}, {28, 29}, {30, 32}};
constexpr LevelRange PTZ_BANDS[8] = {{0, 7}, {8, 10}, {11, 13}, {14, 17}, {18, 20}, {21, 24}, {25, 28}, {29, 32}};

std::optional<int> ExpectedStartupBand(int cameraType, int level)
{
    const LevelRange* ranges = cameraType == 3                      ? ZOOM_REV2_BANDS
                               : cameraType == 4 || cameraType == 5 ? PTZ_BANDS
                                                                    : nullptr;
    if (ranges == nullptr)
        return std::nullopt;
    for (int band = 1; band <= 8; ++band)
        if (level >= ranges[band - 1].first && level <= ranges[band - 1].last)
            return band;
    return std::nullopt;
}

constexpr int CAMERA_TYPES[] = {-1, 0, 1, 2, 3, 4, 5, 6};
constexpr int UNCHANGED_BAND = 99;
const std::string UNCHANGED_TEXT = "unchanged";

class SubjectDistanceTest : public ::testing::Test {
protected:
    // Runs check(type, level) for every camera type and every flash level from below the range to
    // above it, each time with the type and the level stored and the read-out and the band marked
    // unchanged.
    template <typename Check> void ForEveryTypeAndLevel(Check check)
    {
        for (int type : CAMERA_TYPES)
            for (int level = -2; level <= 34; ++level) {
                SCOPED_TRACE("camera type " + std::to_string(type) + ", level " + std::to_string(level));
                state.status.m_CameraType = type;
                state.settings.camera.m_FlashIrisLevel = level;
                state.status.m_SubjectDistance = UNCHANGED_TEXT;
                state.status.m_FlashBand = UNCHANGED_BAND;
                check(type, level);
            }
    }

    StationParts state;
    RecordingControls controls;
    RecordingNotifier notifier;
    CameraLink link{nullptr};  // never opened: these routines do not reach the camera
    StationContext context = state.Context(controls, notifier, link);
};

// ---- UpdateSubjectDistance -----------------------------------------------------------------

TEST_F(SubjectDistanceTest, ReadOutAndBandForEveryTypeAndLevel)
{
    ForEveryTypeAndLevel([this](int type, int level) {
        controls[IDC_DISTANCE].text = "stale";
        UpdateSubjectDistance(context);

        const std::optional<TextAndBand> expected = ExpectedReadOut(type, level);
        EXPECT_EQ(state.status.m_SubjectDistance, expected ? expected->text : UNCHANGED_TEXT);
        EXPECT_EQ(state.status.m_FlashBand, expected && expected->band != 0 ? expected->band : UNCHANGED_BAND);
        // The read-out is refreshed from the state whether or not the text changed.
        EXPECT_EQ(controls.Text(IDC_DISTANCE), state.status.m_SubjectDistance);
        EXPECT_EQ(state.settings.camera.m_FlashIrisLevel, level);
        EXPECT_EQ(state.status.m_CameraType, type);
    });
}

TEST_F(SubjectDistanceTest, RefreshCarriesTheFlashChoiceToTheControls)
{
    state.status.m_CameraType = 5;
    state.settings.camera.m_FlashIrisLevel = 1;
    state.settings.capture.m_FlashCapture = 1;
    state.settings.capture.m_PreviewCapture = 0;
    UpdateSubjectDistance(context);
    EXPECT_EQ(controls.Text(IDC_DISTANCE), "Under 3 Inches ");
    EXPECT_TRUE(controls.IsChecked(IDC_FLASH_ON));
    EXPECT_FALSE(controls.IsChecked(IDC_FLASH_OFF));
    EXPECT_TRUE(controls.IsChecked(IDC_PREVIEW_NO));
    EXPECT_TRUE(notifier.messages.empty());
}

// ---- ComputeFlashBand ----------------------------------------------------------------------

TEST_F(SubjectDistanceTest, StartupBandForEveryTypeAndLevel)
{
    ForEveryTypeAndLevel([this](int type, int level) {
        ComputeFlashBand(state.settings.camera, state.status);
        EXPECT_EQ(state.status.m_FlashBand, ExpectedStartupBand(type, level).value_or(UNCHANGED_BAND));
        EXPECT_EQ(state.status.m_SubjectDistance, UNCHANGED_TEXT);
    });
}

// ---- The two rules together ----------------------------------------------------------------

TEST_F(SubjectDistanceTest, ZoomRev2BandsDifferBetweenStartupAndLevelChanges)
{
    struct Case {
        int level;
        int startupBand;
        int levelChangeBand;
    };
    state.status.m_CameraType = 3;
    for (const Case c : {Case{11, 1, 1}, Case{12, 2, 3}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        state.settings.camera.m_FlashIrisLevel = c.level;
        ComputeFlashBand(state.settings.camera, state.status);
        EXPECT_EQ(state.status.m_FlashBand, c.startupBand);
        UpdateSubjectDistance(context);
        EXPECT_EQ(state.status.m_FlashBand, c.levelChangeBand);
    }
}

TEST_F(SubjectDistanceTest, PtzRev2KeepsItsStartupBand)
{
    state.status.m_CameraType = 4;
    state.settings.camera.m_FlashIrisLevel = 17;
    ComputeFlashBand(state.settings.camera, state.status);
    ASSERT_EQ(state.status.m_FlashBand, 4);
    for (int level = 0; level <= 33; ++level) {
        state.settings.camera.m_FlashIrisLevel = level;
        UpdateSubjectDistance(context);
        EXPECT_EQ(state.status.m_FlashBand, 4) << "level " << level;
    }
    EXPECT_EQ(state.status.m_SubjectDistance, " 10 Feet ");  // level 32's text stays at 33
}

}  // namespace
