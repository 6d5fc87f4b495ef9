// The framing rules: detected geometries against the hint and the in/out verdict, for every
// crop of the Crop page and a custom one, and the guides the overlay draws.
#include "support/station_parts.h"
#include "framing_assistant/framing_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framing_assistant/frame_controller.h"
#include "station/station_constants.h"
#include "virtual_camera/ptz_optics.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The crop page's four crops and a custom one, centred in the frame.
CropRect Centred(int width, int height)
{
    return {CropLeftFor(width), CropTopFor(height), width, height};
}
const CropRect CROPS[] = {Centred(624, 468), Centred(376, 468), Centred(356, 475), Centred(312, 468),
                          Centred(400, 300)};

// A face drawn in a crop: the eye line's middle `eyeLine` of the crop's height above its bottom
// and `centre` of its width right of its centre line, chin to crown `faceHeight` of its height,
// the eye line turned by `roll` degrees; in frame pixels, as the analysis gives them.
FaceAnalysis FaceIn(const CropRect& crop, double eyeLine, double faceHeight, double centre, double roll)
{
    const double w = crop.width;
    const double h = crop.height;
    const FacePoint eyes = {crop.left + (w - 1) / 2 + centre * w, crop.top + h - 0.5 - eyeLine * h};
    const double c = std::cos(roll * PI / 180);
    const double s = std::sin(roll * PI / 180);
    const double halfEyes = faceHeight * h * 0.2;  // eye distance: two fifths of the face's height
    const double halfFace = faceHeight * h / 2;
    FaceAnalysis a;
    a.frameNumber = 1;
    a.faceFound = true;
    a.leftEye = {eyes.x - halfEyes * c, eyes.y - halfEyes * s};
    a.rightEye = {eyes.x + halfEyes * c, eyes.y + halfEyes * s};
    // Down the face is square to the eye line.
    a.chin = {eyes.x - halfFace * s, eyes.y + halfFace * c};
    a.crown = {eyes.x + halfFace * s, eyes.y - halfFace * c};
    return a;
}

struct RuleCase {
    const char* what;
    double eyeLine;
    double faceHeight;
    double centre;
    double roll;
    FramingHint hint;
};

// Each rule just inside and just outside both ends of its band, with the defaults; when several
// fail, the size comes first, then the centring, then the level.
const RuleCase RULE_CASES[] = {
    {"on target", 0.60, 0.75, 0.0, 0.0, FramingHint::None},
    {"eye line at the low end", 0.505, 0.75, 0.0, 0.0, FramingHint::None},
    {"eye line below the band", 0.495, 0.75, 0.0, 0.0, FramingHint::CentreFace},
    {"eye line at the high end", 0.695, 0.75, 0.0, 0.0, FramingHint::None},
    {"eye line above the band", 0.705, 0.75, 0.0, 0.0, FramingHint::CentreFace},
    {"face at its smallest", 0.60, 0.705, 0.0, 0.0, FramingHint::None},
    {"face too small", 0.60, 0.695, 0.0, 0.0, FramingHint::MoveCloser},
    {"face at its largest", 0.60, 0.795, 0.0, 0.0, FramingHint::None},
    {"face too large", 0.60, 0.805, 0.0, 0.0, FramingHint::MoveBack},
    {"centre just right", 0.60, 0.75, 0.049, 0.0, FramingHint::None},
    {"too far right", 0.60, 0.75, 0.051, 0.0, FramingHint::CentreFace},
    {"too far left", 0.60, 0.75, -0.051, 0.0, FramingHint::CentreFace},
    {"head tilted within", 0.60, 0.75, 0.0, 7.9, FramingHint::None},
    {"head tilted too far", 0.60, 0.75, 0.0, 8.1, FramingHint::LevelHead},
    {"head tilted too far the other way", 0.60, 0.75, 0.0, -8.1, FramingHint::LevelHead},
    {"small, off-centre and tilted", 0.45, 0.5, 0.2, 12.0, FramingHint::MoveCloser},
    {"large and off-centre", 0.75, 0.9, 0.1, 0.0, FramingHint::MoveBack},
    {"off-centre and tilted", 0.60, 0.75, -0.1, 10.0, FramingHint::CentreFace},
};

TEST(FramingRules, GeometriesGiveTheHintAndVerdictInEveryCrop)
{
    const FramingRules rules;  // the defaults
    for (const CropRect& crop : CROPS)
        for (const RuleCase& c : RULE_CASES) {
            SCOPED_TRACE(testing::Message() << crop.width << " x " << crop.height << ": " << c.what);
            const FramingVerdict v = JudgeFraming(FaceIn(crop, c.eyeLine, c.faceHeight, c.centre, c.roll), crop, rules);
            EXPECT_TRUE(v.faceFound);
            EXPECT_EQ(v.hint, c.hint);
            EXPECT_EQ(v.within, c.hint == FramingHint::None);
        }
}

// The same face in frame pixels is judged against each crop: framed in the crops of its size,
// off-centre in a narrow one, too large in a short one.
TEST(FramingRules, OneFaceAgainstDifferentCrops)
{
    const FramingRules rules;
    // Framed for 624 x 468: eye line 60 %, face 75 %, 17 pixels right of the centre line.
    const FaceAnalysis face = FaceIn(CROPS[0], 0.60, 0.75, 17.0 / 624, 0.0);
    struct Case {
        CropRect crop;
        FramingHint hint;
    };
    const Case cases[] = {
        {CROPS[0], FramingHint::None},        // 17 pixels are 2.7 % of 624
        {CROPS[1], FramingHint::None},        // 4.5 % of 376
        {CROPS[2], FramingHint::None},        // 4.8 % of 356; 475 high: face 73.9 %, eye line 59.7 %
        {CROPS[3], FramingHint::CentreFace},  // 5.4 % of 312
        {CROPS[4], FramingHint::MoveBack},    // 300 high: the face is 117 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.crop.width << " x " << c.crop.height);
        EXPECT_EQ(JudgeFraming(face, c.crop, rules).hint, c.hint);
    }
}

TEST(FramingRules, NoFaceAndHintTexts)
{
    const FramingVerdict none = JudgeFraming(FaceAnalysis(), CROPS[0], FramingRules());
    EXPECT_FALSE(none.faceFound);
    EXPECT_FALSE(none.within);
    EXPECT_STREQ(FramingHintText(none.hint), "No face found");
    EXPECT_STREQ(FramingHintText(FramingHint::MoveCloser), "Move closer");
    EXPECT_STREQ(FramingHintText(FramingHint::MoveBack), "Move back");
    EXPECT_STREQ(FramingHintText(FramingHint::CentreFace), "Centre the face");
    EXPECT_STREQ(FramingHintText(FramingHint::LevelHead), "Level the head");
    EXPECT_STREQ(FramingHintText(FramingHint::None), "");
}

// The rules come from the settings in percent; changed values move the verdict's edges.
TEST(FramingRules, AdministratorValuesMoveTheEdges)
{
    StationParts s;
    s.settings.framing.m_FramingRollLimit = 3;
    s.settings.framing.m_FramingEyeLineLow = 55;
    s.settings.framing.m_FramingEyeLineHigh = 65;
    s.settings.framing.m_FramingFaceHeightLow = 60;
    s.settings.framing.m_FramingFaceHeightHigh = 70;
    s.settings.framing.m_FramingCentreTolerance = 2;
    const FramingRules rules = FramingRulesOf(s.settings.framing);
    const CropRect crop = CROPS[0];
    EXPECT_EQ(JudgeFraming(FaceIn(crop, 0.60, 0.65, 0.0, 0.0), crop, rules).hint, FramingHint::None);
    EXPECT_EQ(JudgeFraming(FaceIn(crop, 0.60, 0.75, 0.0, 0.0), crop, rules).hint, FramingHint::MoveBack);
    EXPECT_EQ(JudgeFraming(FaceIn(crop, 0.53, 0.65, 0.0, 0.0), crop, rules).hint, FramingHint::CentreFace);
    EXPECT_EQ(JudgeFraming(FaceIn(crop, 0.60, 0.65, 0.03, 0.0), crop, rules).hint, FramingHint::CentreFace);
    EXPECT_EQ(JudgeFraming(FaceIn(crop, 0.60, 0.65, 0.0, 4.0), crop, rules).hint, FramingHint::LevelHead);
}

// The same face with hair reaching `hairAboveCrown` of its chin-to-crown height above the crown
// (`seen`: the top of the hair lies inside the frame).
FaceAnalysis WithHair(FaceAnalysis a, double hairAboveCrown, bool seen = true)
{
    const double face = std::hypot(a.chin.x - a.crown.x, a.chin.y - a.crown.y);
    a.hairMeasured = true;
    a.hairTopSeen = seen;
    a.hairTop = {a.crown.x, a.crown.y - hairAboveCrown * face};
    return a;
}

// The band above the hair, with the defaults (at least 5 % of the crop's height): held or
// missed by a little either way, hair whose top is not seen, and hair too tall for the size rule
// and the band together. Hair the analysis knows nothing of is not judged.
TEST(FramingRules, TheBandAboveTheHair)
{
    struct Case {
        const char* what;
        double eyeLine, faceHeight, hairAboveCrown;
        bool seen;
        FramingHint hint;
    };
    // The top of the hair lies eyeLine + faceHeight x (0.5 + hairAboveCrown) above the bottom.
    const Case cases[] = {
        {"short hair, room above", 0.52, 0.72, 0.07, true, FramingHint::None},                  // top at 0.930
        {"short hair, band just held", 0.539, 0.72, 0.07, true, FramingHint::None},             // 0.9494
        {"short hair, band just missed", 0.545, 0.72, 0.07, true, FramingHint::RoomAboveHair},  // 0.9554
        {"in the middle of the bands", 0.60, 0.75, 0.07, true, FramingHint::RoomAboveHair},     // cut off
        {"no hair, crown near the band", 0.575, 0.74, 0.0, true, FramingHint::None},            // 0.945
        {"top of the hair not seen", 0.52, 0.72, 0.07, false, FramingHint::RoomAboveHair},
        {"tall hair on a small face", 0.52, 0.60, 0.5, true, FramingHint::HairTooTall},
        {"tall hair on a face of the right size", 0.52, 0.72, 0.5, true, FramingHint::RoomAboveHair},
    };
    const FramingRules rules;
    for (const CropRect& crop : CROPS)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << crop.width << " x " << crop.height << ": " << c.what);
            FaceAnalysis face = WithHair(FaceIn(crop, c.eyeLine, c.faceHeight, 0.0, 0.0), c.hairAboveCrown, c.seen);
            if (!c.seen)
                face.hairTop.y = std::min(face.hairTop.y, -0.5);  // at the frame's top edge
            const FramingVerdict v = JudgeFraming(face, crop, rules);
            EXPECT_EQ(v.hint, c.hint);
            EXPECT_EQ(v.within, c.hint == FramingHint::None);
            if (c.hint == FramingHint::None || c.hint == FramingHint::RoomAboveHair) {
                EXPECT_EQ(v.hairOk, c.hint == FramingHint::None);
            }
        }
    // Without a measure of the hair the band is not judged: the middle of the bands is framed.
    const FramingVerdict unknown = JudgeFraming(FaceIn(CROPS[0], 0.60, 0.75, 0.0, 0.0), CROPS[0], rules);
    EXPECT_TRUE(unknown.within);
    EXPECT_TRUE(unknown.hairOk);
    EXPECT_STREQ(FramingHintText(FramingHint::RoomAboveHair), "Leave room above the hair");
    EXPECT_STREQ(FramingHintText(FramingHint::HairTooTall), "Face below the size rule to fit the hair");
}

// Where "Frame" aims, for hair from none to very tall and for the defaults and narrower bands:
// the middle of the bands while the hair fits there; otherwise inside the bands with the band
// above the hair held; the size rule given up only for hair that cannot fit at the band's low
// ends, and then the band above the hair still held.
TEST(FramingRules, TargetKeepsTheWholeHead)
{
    FramingRules narrow;
    narrow.eyeLineLow = 0.55;
    narrow.eyeLineHigh = 0.65;
    narrow.faceHeightLow = 0.65;
    narrow.faceHeightHigh = 0.70;
    narrow.hairBand = 0.08;
    for (const FramingRules& rules : {FramingRules(), narrow}) {
        const FramingTarget unknown = FramingTargetFor(rules, -1.0);
        EXPECT_DOUBLE_EQ(unknown.eyeLine, rules.EyeLineMiddle());
        EXPECT_DOUBLE_EQ(unknown.faceHeight, rules.FaceHeightMiddle());
        for (double hair = 0.0; hair <= 0.6; hair += 0.01) {
            SCOPED_TRACE(testing::Message() << "hair " << hair << ", band " << rules.hairBand);
            const FramingTarget t = FramingTargetFor(rules, hair);
            const double top = t.eyeLine + t.faceHeight * (0.5 + hair);
            EXPECT_LE(top, 1.0 - rules.hairBand);
            EXPECT_GE(t.eyeLine, rules.eyeLineLow);
            EXPECT_LE(t.eyeLine, rules.eyeLineHigh);
            EXPECT_LE(t.faceHeight, rules.faceHeightHigh);
            const double middleTop = rules.EyeLineMiddle() + rules.FaceHeightMiddle() * (0.5 + hair);
            if (middleTop <= 1.0 - rules.hairBand - 0.02) {
                EXPECT_DOUBLE_EQ(t.eyeLine, rules.EyeLineMiddle());
                EXPECT_DOUBLE_EQ(t.faceHeight, rules.FaceHeightMiddle());
            }
            const double tightest = rules.eyeLineLow + rules.faceHeightLow * (0.5 + hair);
            if (tightest > 1.0 - rules.hairBand) {
                EXPECT_TRUE(t.sizeRuleMissed);
            }
            if (tightest <= 1.0 - rules.hairBand - 0.04) {
                EXPECT_FALSE(t.sizeRuleMissed);
            }
            EXPECT_EQ(t.sizeRuleMissed, t.faceHeight < rules.faceHeightLow);
        }
    }
}

// The guides in preview pixels: the eye band between 70 % and 50 % of the height above the
// bottom, the crown and chin bands half the face's allowed heights from the target eye line.
TEST(FramingRules, GuidesOfACrop)
{
    const FramingGuides g = GuidesFor(Centred(400, 300), FramingRules());
    EXPECT_DOUBLE_EQ(g.eyeBandTop, 90.0);
    EXPECT_DOUBLE_EQ(g.eyeBandBottom, 150.0);
    EXPECT_DOUBLE_EQ(g.crownBandTop, 0.0);      // 300 - (0.6 + 0.4) x 300
    EXPECT_DOUBLE_EQ(g.crownBandBottom, 15.0);  // 300 - (0.6 + 0.35) x 300
    EXPECT_DOUBLE_EQ(g.chinBandTop, 225.0);     // 300 - (0.6 - 0.35) x 300
    EXPECT_DOUBLE_EQ(g.chinBandBottom, 240.0);
    EXPECT_DOUBLE_EQ(g.centreX, 200.0);
    EXPECT_DOUBLE_EQ(g.centreBandLeft, 180.0);
    EXPECT_DOUBLE_EQ(g.centreBandRight, 220.0);
    EXPECT_DOUBLE_EQ(g.hairLine, 15.0);  // 5 % of 300
}

}  // namespace

namespace {

// The zoom "Frame" asks for: the station's correction table read as a curve agrees with the
// virtual camera's own field-of-view curve, and reading it backwards gives a zoom of that factor.
TEST(FramingZoom, CorrectionCurveAndItsInverse)
{
    struct Model {
        int cameraType;
        int model;  // the virtual camera's model code of that type
    };
    for (const Model m : {Model{5, 14}, Model{4, 8}}) {
        SCOPED_TRACE(testing::Message() << "type " << m.cameraType);
        for (int zoom = 0; zoom <= 15000; zoom += 250) {
            const double factor = CorrectionFactorCurve(m.cameraType, zoom);
            EXPECT_NEAR(factor, SmoothCorrectionFactor(m.model, zoom), 1e-6) << zoom;
            // (Where the curve is flat, any zoom on the flat gives the factor back.)
            EXPECT_NEAR(CorrectionFactorCurve(m.cameraType, ZoomForCorrectionFactor(m.cameraType, factor)), factor,
                        1e-4)
                << zoom;
        }
        EXPECT_EQ(ZoomForCorrectionFactor(m.cameraType, 5.0), 0) << "wider than the widest";
        EXPECT_EQ(ZoomForCorrectionFactor(m.cameraType, 0.01), 15000) << "narrower than the narrowest";
    }
}

}  // namespace
