// The assistant's face measures on the virtual camera's pictures against the portrait's own
// feature positions: eyes, chin, crown and the top of the hair at several pans, tilts and zooms,
// with flash and dim.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "camera_link/camera_commands.h"
#include "framing_assistant/face_analysis.h"
#include "framing_fixture.h"

namespace {

struct DetectionCase {
    const char* name;
    double x;  // canvas point at the picture's centre
    double y;
    int zoom;
    int darker;  // iris steps darker than the camera's power-on setting
    bool flash;
};

// The face at home, off-centre in each direction, small (widest zoom) and large, the flash
// still's interlaced picture and a dim picture.
const DetectionCase CASES[] = {
    {"home", 0.0, -0.06, 0, 0, false},          {"face right", -0.7, 0.0, 0, 0, false},
    {"face left, high", 0.9, 0.3, 0, 0, false}, {"face low", 0.2, -0.5, 1500, 0, false},
    {"zoomed", 0.1, 0.05, 3000, 0, false},      {"zoomed, off-centre", -0.25, 0.2, 4500, 0, false},
    {"large", 0.0, 0.1, 6000, 0, false},        {"flash", 0.0, -0.06, 2000, 0, true},
    {"dim", 0.3, 0.0, 2000, 6, false},
};

TEST(FramingDetection, EyesChinAndCrownWhereThePortraitHasThem)
{
    FaceDetector* detector = SharedDetector();
    ASSERT_NE(detector, nullptr);
    double worst[4] = {0, 0, 0, 0};
    for (const DetectionCase& c : CASES) {
        SCOPED_TRACE(c.name);
        VirtualCameraStation station;
        station.Start(14);
        station.Aim(c.x, c.y, c.zoom);
        for (int i = 0; i < c.darker; ++i)
            SendControllerCommand(station.link, CMD_DARKER);
        if (c.flash)
            SendControllerCommand(station.link, CMD_FLASH_ARM);
        const std::vector<uint8_t> frame = station.ReadFrame();
        std::vector<uint8_t> grey(FRAME_WIDTH * FRAME_HEIGHT);
        GreyFromBottomUpBgr(frame.data(), FRAME_WIDTH, FRAME_HEIGHT, grey.data());
        const GreyFrame picture{grey.data(), FRAME_WIDTH, FRAME_HEIGHT};
        FaceLandmarks landmarks;
        ASSERT_TRUE(detector->FindFace(picture, &landmarks));
        const FaceAnalysis a = MeasureFace(landmarks, picture);

        auto distance = [](FacePoint p, FacePoint q) { return std::hypot(p.x - q.x, p.y - q.y); };
        const double eyes = std::max(distance(a.leftEye, station.Truth(PORTRAIT_LEFT_EYE)),
                                     distance(a.rightEye, station.Truth(PORTRAIT_RIGHT_EYE)));
        const FacePoint chin = station.Truth(PORTRAIT_CHIN);
        const FacePoint crown = station.Truth(PORTRAIT_CROWN);
        const FacePoint hair = station.Truth(PORTRAIT_HAIR_TOP);
        std::printf("%-20s eye distance %5.1f px; off by: eyes %.1f, chin (%.1f, %.1f), crown (%.1f, %.1f), "
                    "hair %.1f px%s\n",
                    c.name, distance(station.Truth(PORTRAIT_LEFT_EYE), station.Truth(PORTRAIT_RIGHT_EYE)), eyes,
                    a.chin.x - chin.x, a.chin.y - chin.y, a.crown.x - crown.x, a.crown.y - crown.y,
                    a.hairTop.y - hair.y, a.hairTopSeen ? "" : " (not seen)");
        // Tolerances from what was measured on these pictures (largest seen in brackets): the
        // pupils within 2 pixels (1.9); the chin's height within 6 (5.0, the flash still), its place across within
        // 8 (7.1: the landmark model's chin on a cartoon face); the crown's height, twice the eye
        // line's less the chin's, within 5 (3.5).
        EXPECT_LE(eyes, 2.0);
        EXPECT_NEAR(a.chin.y, chin.y, 6.0);
        EXPECT_NEAR(a.chin.x, chin.x, 8.0);
        EXPECT_NEAR(a.crown.y, crown.y, 5.0);
        // The top of the hair: seen exactly when it is in the frame, and then within 3 pixels.
        EXPECT_TRUE(a.hairMeasured);
        EXPECT_EQ(a.hairTopSeen, hair.y > 0.0);
        if (a.hairTopSeen)
            EXPECT_NEAR(a.hairTop.y, hair.y, 3.0);
        else
            EXPECT_LE(a.hairTop.y, -0.5);
        worst[0] = std::max(worst[0], eyes);
        worst[1] = std::max(worst[1], std::fabs(a.chin.y - chin.y));
        worst[2] = std::max(worst[2], std::fabs(a.chin.x - chin.x));
        worst[3] = std::max(worst[3], std::fabs(a.crown.y - crown.y));
    }
    std::printf("largest errors: eyes %.1f, chin height %.1f, chin across %.1f, crown height %.1f px\n", worst[0],
                worst[1], worst[2], worst[3]);
}

// A picture without a face (the camera turned to the wall) gives none.
TEST(FramingDetection, NoFaceOnTheWall)
{
    FaceDetector* detector = SharedDetector();
    ASSERT_NE(detector, nullptr);
    VirtualCameraStation station;
    station.Start(14);
    station.Aim(-1.6, -1.2, 9000);
    const std::vector<uint8_t> frame = station.ReadFrame();
    std::vector<uint8_t> grey(FRAME_WIDTH * FRAME_HEIGHT);
    GreyFromBottomUpBgr(frame.data(), FRAME_WIDTH, FRAME_HEIGHT, grey.data());
    FaceLandmarks landmarks;
    EXPECT_FALSE(detector->FindFace({grey.data(), FRAME_WIDTH, FRAME_HEIGHT}, &landmarks));
}

}  // namespace
