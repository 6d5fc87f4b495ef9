// The virtual camera's flash against the station's "Subject Distance" read-out. The camera is
// brought up and driven as the station drives it for a flash still (flash level, the flash
// colour gains, arm, one frame, the brighter field), for every level: at the level whose read-out
// names the subject's distance the face is exposed like a live still, nearer levels are darker,
// farther ones brighter, and the face clips only at the extremes. The read-out's texts are the
// oracle for the distances, parsed here on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "camera_control/bring_up.h"
#include "camera_control/controller_io.h"
#include "camera_control/iris_flash.h"
#include "camera_control/subject_distance.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "station/settings_store.h"
#include "support/enable_for_video.h"
#include "support/frame_probes.h"
#include "support/recording_controls.h"
#include "support/station_parts.h"
#include "support/test_settings.h"
#include "virtual_camera/virtual_camera.h"

namespace {

constexpr int W = 640;
constexpr int H = 480;

// The distance a read-out names, in feet ("10 in ", " 6.5  Inches ", " 1 Foot", " 14 - 15 Feet":
// the middle), with `exact` false for "Under ..." (an upper bound only).
double FeetOf(const std::string& text, bool* exact)
{
    *exact = text.find("Under") == std::string::npos;
    std::vector<double> numbers;
    for (size_t i = 0; i < text.size();) {
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            char* end = nullptr;
            numbers.push_back(std::strtod(text.c_str() + i, &end));
            i = static_cast<size_t>(end - text.c_str());
        } else {
            ++i;
        }
    }
    if (numbers.empty())
        return 0;
    double value = numbers.size() == 2 ? (numbers[0] + numbers[1]) / 2 : numbers[0];
    std::string lower = text;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.find(" in") != std::string::npos)
        value /= 12;  // "in", "inches"
    return value;
}

// Mean luma of the even and of the odd rows of a 9 x 9 patch around each cheek.
struct FaceLuma {
    double even = 0;
    double odd = 0;
};
FaceLuma MeasureFace(const std::vector<uint8_t>& frame, const SceneView& view)
{
    FaceLuma luma;
    int even = 0;
    int odd = 0;
    for (const PortraitPoint cheek : {PortraitPoint{-0.2, 0.08}, PortraitPoint{0.2, 0.08}}) {
        const PortraitPoint p = PortraitPointInPicture(view, W, H, cheek);
        for (int y = static_cast<int>(p.y) - 4; y <= static_cast<int>(p.y) + 4; ++y)
            for (int x = static_cast<int>(p.x) - 4; x <= static_cast<int>(p.x) + 4; ++x) {
                (y % 2 == 0 ? luma.even : luma.odd) += FrameLuma(frame, W, H, x, y);
                ++(y % 2 == 0 ? even : odd);
            }
    }
    luma.even /= even;
    luma.odd /= odd;
    return luma;
}

struct Exposures {
    int cameraType = 0;
    double live = 0;                     // the face in a live frame
    std::vector<double> flash;           // the face in the flash field, by level 0..32
    std::vector<std::string> distances;  // the read-out by level ("" for level 0)
};

// Brings up a virtual camera of `model` with the subject `subjectTenths` tenths of a foot away,
// then takes a live frame and a flash frame at every level.
Exposures Measure(int model, int subjectTenths)
{
    VirtualClock clock;
    SetClock(&clock);
    VirtualCameraOptions options;
    options.model = model;
    options.subjectTenthsFoot = subjectTenths;
    VirtualCamera camera(options, clock);
    CameraLink link(&camera);
    StationParts state;
    RecordingControls controls;
    RecordingNotifier notifier;
    StationContext context = state.Context(controls, notifier, link);
    {
        const TempFolder folder;
        const TestSettings fresh(folder);
        LoadSettings(state.settings, 1920, 1080);  // the defaults, as at start-up
    }
    state.settings.capture.m_FlashCapture = 1;
    Exposures e;
    std::vector<uint8_t> frame(W * H * 3);
    int count = 0;
    EXPECT_TRUE(link.CameraOpen().Ok());
    EnableForVideo(link, clock);
    Init_Camera(context);
    DetectCameraType(context);
    ComputeFlashBand(state.settings.camera, state.status);
    e.cameraType = state.status.m_CameraType;
    EXPECT_TRUE(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).Ok());
    const FaceLuma live = MeasureFace(frame, camera.CurrentView());
    e.live = (live.even + live.odd) / 2;
    for (int level = 0; level <= 32; ++level) {
        state.settings.camera.m_FlashIrisLevel = level;
        state.status.m_SubjectDistance.clear();
        UpdateSubjectDistance(context);
        e.distances.push_back(state.status.m_SubjectDistance);
        // As the capture sequence sends a flash still (the frame stays compressed here).
        SendControllerCommand(link, CMD_FLASH_LEVEL + level);
        ProgramFlashColor(context);
        SendControllerCommand(link, CMD_FLASH_ARM);
        EXPECT_TRUE(link.CameraReadFrame(frame.data(), static_cast<int>(frame.size()), &count).Ok());
        const FaceLuma flash = MeasureFace(frame, camera.CurrentView());
        e.flash.push_back(std::max(flash.even, flash.odd));
    }
    link.CameraClose();
    SetClock(nullptr);
    return e;
}

bool Clipped(double luma)
{
    return luma >= 250 || luma <= 5;
}

TEST(FlashExposure, LevelMadeForTheSubjectsDistanceExposesLikeALiveStill)
{
    struct Case {
        int model;
        int subjectTenths;
    };
    for (const Case c : {Case{14, 40}, Case{14, 20}, Case{13, 40}, Case{13, 20}, Case{26, 40}, Case{26, 20},
                         Case{2, 40}, Case{2, 20}}) {
        SCOPED_TRACE("model " + std::to_string(c.model) + ", subject at " + std::to_string(c.subjectTenths / 10.0));
        const double subject = c.subjectTenths / 10.0;
        const Exposures e = Measure(c.model, c.subjectTenths);
        ASSERT_NE(e.cameraType, 0);
        ASSERT_EQ(e.flash.size(), 33u);
        std::string table;
        for (int level = 0; level <= 32; ++level)
            table += std::to_string(level) + " '" + e.distances[level] + "' " + std::to_string(e.flash[level]) + "\n";
        SCOPED_TRACE("live " + std::to_string(e.live) + "\n" + table);

        int matching = 0;
        for (int level = 0; level <= 32; ++level) {
            bool exact = false;
            const double feet = level == 0 ? 0.0 : FeetOf(e.distances[level], &exact);
            const double luma = e.flash[level];
            if (level > 0) {  // within the sensor's grain and the compression's noise
                EXPECT_GE(luma, e.flash[level - 1] - 3.0) << "level " << level << " is darker than the one below";
            }
            if (exact && std::abs(feet - subject) < 0.01) {
                ++matching;
                EXPECT_NEAR(luma, e.live, 12.0) << "level " << level << " is made for the subject's distance";
            }
            if (level > 0 && feet <= subject / 2) {
                EXPECT_LT(luma, e.live - 30) << "level " << level << " is made for half the distance or less";
            }
            if (feet >= subject * 2) {
                EXPECT_GT(luma, e.live + 20) << "level " << level << " is made for twice the distance or more";
            }
            // Only the extremes clip: levels made for a third of the distance or less (level 0 has
            // none), or for three times the distance or more.
            if (Clipped(luma)) {
                EXPECT_TRUE(level == 0 || feet <= subject / 3 || feet >= subject * 3) << "level " << level << " clips";
            }
        }
        EXPECT_EQ(matching, 1) << "one level's read-out names the subject's distance";
        EXPECT_GT(e.flash[32] - e.flash[0], 150);
    }
}

}  // namespace
