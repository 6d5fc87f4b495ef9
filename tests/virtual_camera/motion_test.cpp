// Pan, tilt and zoom seen in the pictures: the face where the scene and the view put it,
// continuous motion that moves it over clock time and stops, single steps and home, relative
// moves of steps / f preview pixels (so that the station's pointing gesture centres a
// feature), and a field of view that narrows with the zoom.
#include <gtest/gtest.h>

#include <cmath>

#include "device_helpers.h"
#include "virtual_camera/ptz_optics.h"

namespace {

using namespace vctest;
using namespace vcam;

constexpr int W = 640;  // the station's picture, so preview pixels are picture pixels
constexpr int H = 480;

// Where the view puts a canvas point in a W x H picture.
PortraitPoint Predict(const VirtualCamera& camera, PortraitPoint p)
{
    return PortraitPointInPicture(camera.CurrentView(), W, H, p);
}

// The right pupil measured in a fresh frame, searched around its predicted place.
PortraitPoint MeasureRightPupil(Device& d)
{
    const double radius = std::max(12.0, 3.0 * PORTRAIT_PUPIL_RADIUS * W / d.camera.CurrentView().fieldWidth);
    return PupilNear(d.Frame(), Predict(d.camera, PORTRAIT_RIGHT_EYE), radius);
}

TEST(VirtualCameraMotion, HomeShowsTheFaceCentred)
{
    Device d;
    d.Stream(W, H);
    const SceneView view = d.camera.CurrentView();
    EXPECT_DOUBLE_EQ(view.centreX, PORTRAIT_FACE_CENTRE.x);
    EXPECT_DOUBLE_EQ(view.centreY, PORTRAIT_FACE_CENTRE.y);
    EXPECT_DOUBLE_EQ(view.fieldWidth, FIELD_WIDTH_AT_ZOOM_0);

    const Picture picture = d.Frame();
    for (const PortraitPoint eye : {PORTRAIT_LEFT_EYE, PORTRAIT_RIGHT_EYE}) {
        const PortraitPoint predicted = Predict(d.camera, eye);
        const PortraitPoint measured = PupilNear(picture, predicted, 12.0);
        EXPECT_NEAR(measured.x, predicted.x, 0.5);
        EXPECT_NEAR(measured.y, predicted.y, 0.5);
    }
    EXPECT_NEAR(Predict(d.camera, PORTRAIT_FACE_CENTRE).x, (W - 1) / 2.0, 1e-9) << "the face is centred";
}

TEST(VirtualCameraMotion, ContinuousPanAndTiltMoveTheFaceUntilStopped)
{
    Device d;
    d.Stream(W, H);
    const double pixelsPerStep = 1.0 / CorrectionFactor(14, 0);
    const PortraitPoint start = MeasureRightPupil(d);

    // Panning right turns the camera right: the face moves left in the picture.
    d.Command(CMD_PAN_RIGHT_MED);
    d.clock.Advance(400);
    const PortraitPoint panned = MeasureRightPupil(d);
    EXPECT_NEAR(panned.x - start.x, -PAN_TILT_SPEEDS[1] * 0.4 * pixelsPerStep, 0.5);
    EXPECT_NEAR(panned.y, start.y, 0.5);
    d.Command(CMD_PAN_TILT_STOP);
    d.clock.Advance(600);
    const PortraitPoint stopped = MeasureRightPupil(d);
    EXPECT_NEAR(stopped.x, panned.x, 0.5);

    // Tilting up: the face moves down.
    d.Command(CMD_TILT_UP_FAST);
    d.clock.Advance(250);
    d.Command(CMD_PAN_TILT_STOP);
    d.clock.Advance(1000);
    const PortraitPoint tilted = MeasureRightPupil(d);
    EXPECT_NEAR(tilted.y - stopped.y, PAN_TILT_SPEEDS[2] * 0.25 * pixelsPerStep, 0.5);
    EXPECT_NEAR(tilted.x, stopped.x, 0.5);

    // A new motion replaces the running one; the head stops at the end of its range.
    d.Command(CMD_PAN_LEFT_FAST);
    d.Command(CMD_TILT_DOWN_SLOW);
    const double x = d.camera.CurrentView().centreX;
    d.clock.Advance(100000);
    EXPECT_DOUBLE_EQ(d.camera.CurrentView().centreX, x) << "tilting stopped the pan";
    EXPECT_DOUBLE_EQ(d.camera.CurrentView().centreY, PORTRAIT_CANVAS_BOTTOM - FIELD_WIDTH_AT_ZOOM_0 * H / W / 2);
}

TEST(VirtualCameraMotion, SingleStepsAndHome)
{
    Device d;
    const double step = MotorStep(d.camera.Options().model);
    const SceneView home = d.camera.CurrentView();
    for (int i = 0; i < 4; ++i)
        d.Command(CMD_STEP_RIGHT);
    d.Command(CMD_STEP_LEFT);
    for (int i = 0; i < 2; ++i)
        d.Command(CMD_STEP_UP);
    d.Command(CMD_STEP_DOWN);
    d.Command(CMD_STEP_UP);
    EXPECT_NEAR(d.camera.CurrentView().centreX - home.centreX, 3 * step, 1e-12);
    EXPECT_NEAR(d.camera.CurrentView().centreY - home.centreY, -2 * step, 1e-12);

    d.Command(CMD_ZOOM_TO, 6000);
    d.Command(CMD_PAN_RIGHT_FAST);
    d.clock.Advance(1500);
    d.Command(CMD_HOME);
    d.clock.Advance(5);
    EXPECT_NE(d.camera.CurrentView().centreX, home.centreX) << "home takes time";
    d.clock.Advance(5000);
    EXPECT_DOUBLE_EQ(d.camera.CurrentView().centreX, home.centreX);
    EXPECT_DOUBLE_EQ(d.camera.CurrentView().centreY, home.centreY);
    EXPECT_EQ(d.camera.ZoomPosition(), 6000) << "home leaves the zoom";
}

// The station's double-click: steps = trunc(pixel distance x f) toward the centre; the feature
// then sits at the centre within one step. A further move of (p, t) steps shifts the picture
// by (-p / f, t / f) pixels.
TEST(VirtualCameraMotion, MoveByCentresAPointedFeatureAndShiftsByStepsOverFactor)
{
    struct Case {
        int model;
        int zoom;
        int16_t pan;
        int16_t tilt;
    };
    const Case cases[] = {
        {14, 0, 60, -40},     {14, 3000, -80, 50}, {13, 2400, 50, 30},  // the type 4 table's out-of-order entry
        {8, 10000, -40, -30}, {14, 16000, 6, -5},                       // beyond the table: its last non-zero entry
        {26, 7000, 30, 30},                                             // other models use the type 5 table
    };
    for (const Case& c : cases) {
        Device d(VirtualCameraOptions{.model = c.model});
        d.Stream(W, H);
        d.Command(CMD_ZOOM_TO, c.zoom);
        d.clock.Advance(3000);
        d.Command(CMD_GET_ZOOM, 0);
        const int zoom = d.ReadRegister(REG_PARAM1);
        ASSERT_EQ(zoom, c.zoom);
        const double f = CorrectionFactor(c.model, zoom);
        const std::string what = "model " + std::to_string(c.model) + " zoom " + std::to_string(c.zoom);

        const PortraitPoint feature = MeasureRightPupil(d);
        ASSERT_FALSE(std::isnan(feature.x)) << what;
        const double centreX = W / 2.0;
        const double centreY = H / 2.0;
        d.Command(CMD_MOVE_BY, static_cast<int16_t>(std::trunc((feature.x - centreX) * f)) & 0xFFFF,
                  static_cast<int16_t>(std::trunc((centreY - feature.y) * f)) & 0xFFFF);
        d.clock.Advance(5000);
        const PortraitPoint centred = MeasureRightPupil(d);
        EXPECT_NEAR(centred.x, centreX, 1.0 / f + 0.6) << what;
        EXPECT_NEAR(centred.y, centreY, 1.0 / f + 0.6) << what;

        d.Command(CMD_MOVE_BY, c.pan & 0xFFFF, c.tilt & 0xFFFF);
        d.clock.Advance(5000);
        const PortraitPoint moved = MeasureRightPupil(d);
        EXPECT_NEAR(moved.x - centred.x, -c.pan / f, 0.6) << what;
        EXPECT_NEAR(moved.y - centred.y, c.tilt / f, 0.6) << what;
    }
}

// The ground truth that the framing assistant's tests use: for a head position, the portrait's
// pupils and the outline of its jaw appear in the preview where PortraitPointInPreview says.
TEST(VirtualCameraMotion, FeaturesInThePreviewOfAHeadPosition)
{
    struct Case {
        int panSteps;
        int tiltSteps;
        int zoom;
        int cropLeft;
        int cropTop;
    };
    const Case cases[] = {{0, 0, 0, 8, 6}, {-120, 40, 0, 164, 6}, {90, -60, 3000, 8, 6}, {-40, -70, 5000, 142, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.panSteps << " tilt " << c.tiltSteps << " zoom " << c.zoom);
        Device d;
        d.Stream(W, H);
        d.Command(CMD_ZOOM_TO, c.zoom);
        d.Command(CMD_MOVE_BY, c.panSteps & 0xFFFF, c.tiltSteps & 0xFFFF);
        d.clock.Advance(10000);
        const SceneView view = d.camera.CurrentView();
        auto inPreview = [&](PortraitPoint p) {
            return PortraitPointInPreview(14, view.centreX, view.centreY, c.zoom, W, H, c.cropLeft, c.cropTop, p);
        };
        const Picture picture = d.Frame();
        const double radius = std::max(12.0, 3.0 * PORTRAIT_PUPIL_RADIUS * W / view.fieldWidth);
        for (const PortraitPoint eye : {PORTRAIT_LEFT_EYE, PORTRAIT_RIGHT_EYE}) {
            const PortraitPoint predicted = inPreview(eye);
            const PortraitPoint seen = PupilNear(picture, {predicted.x + c.cropLeft, predicted.y + c.cropTop}, radius);
            EXPECT_NEAR(seen.x - c.cropLeft, predicted.x, 0.6);
            EXPECT_NEAR(seen.y - c.cropTop, predicted.y, 0.6);
        }
        // The jaw, a quarter unit either side of the chin: the face (bright) gives way to the wall
        // (dark) half-way through the oval's soft edge (at 0.98 of its size), where the column's
        // luma crosses the middle of the two.
        for (const double x : {-0.25, 0.25}) {
            const double jawY = PORTRAIT_FACE_CENTRE.y +
                                PORTRAIT_FACE_HALF_HEIGHT * std::sqrt(0.98 - std::pow(x / PORTRAIT_FACE_HALF_WIDTH, 2));
            const PortraitPoint predicted = inPreview({x, jawY});
            const int column = static_cast<int>(std::lround(predicted.x)) + c.cropLeft;
            const int row = static_cast<int>(std::lround(predicted.y)) + c.cropTop;
            const int middle = (picture.Luma(column, row - 8) + picture.Luma(column, row + 8)) / 2;
            double edge = NAN;
            for (int y = row - 8; y < row + 8 && std::isnan(edge); ++y)
                if (picture.Luma(column, y + 1) < middle)
                    edge = y + 0.5 - c.cropTop;
            EXPECT_NEAR(edge, predicted.y, 1.0) << "jaw at " << x;
        }
        // The chin is the oval's lowest point, and the crown lies as far above the eye line.
        EXPECT_DOUBLE_EQ(PORTRAIT_CHIN.y, PORTRAIT_FACE_CENTRE.y + PORTRAIT_FACE_HALF_HEIGHT);
        EXPECT_NEAR(inPreview(PORTRAIT_CHIN).y - inPreview(PORTRAIT_LEFT_EYE).y,
                    inPreview(PORTRAIT_LEFT_EYE).y - inPreview(PORTRAIT_CROWN).y, 1e-9);
    }
}

// Zooming in spreads the eyes apart by the ratio of the field widths.
TEST(VirtualCameraMotion, ZoomNarrowsTheField)
{
    Device d;
    d.Stream(W, H);
    auto eyeDistance = [&d] {
        const Picture p = d.Frame();
        const double radius = std::max(12.0, 3.0 * PORTRAIT_PUPIL_RADIUS * W / d.camera.CurrentView().fieldWidth);
        const PortraitPoint l = PupilNear(p, Predict(d.camera, PORTRAIT_LEFT_EYE), radius);
        const PortraitPoint r = PupilNear(p, Predict(d.camera, PORTRAIT_RIGHT_EYE), radius);
        return r.x - l.x;
    };
    const double wide = eyeDistance();
    EXPECT_NEAR(wide, (PORTRAIT_RIGHT_EYE.x - PORTRAIT_LEFT_EYE.x) * W / FIELD_WIDTH_AT_ZOOM_0, 0.5);
    d.Command(CMD_ZOOM_IN_FAST);
    d.clock.Advance(1000);
    d.Command(CMD_ZOOM_STOP);
    const double narrow = eyeDistance();
    EXPECT_NEAR(narrow / wide, FieldWidth(14, 0) / FieldWidth(14, 6000), 0.01);
    EXPECT_GT(narrow / wide, 1.5);
}

}  // namespace
