// The overlay painter: the bands and the centre line where the guides put them, the face marks
// at the detected eyes and chin, in the "in" colour when the face is within the rules and the
// "out" colour when not; and nothing elsewhere.
#include "framing_assistant/ui/framing_overlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

constexpr int W = 312;  // the 2/3 crop
constexpr int H = 468;

// Paints the overlay on a black picture of the crop's size.
QImage Painted(const FramingVerdict& verdict)
{
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    PaintFramingOverlay(painter, GuidesFor({164, 6, W, H}, FramingRules()), verdict);
    painter.end();
    return image;
}

// The pixel is a darkened version of `colour` (a band's translucent fill over black, or an edge).
bool TintOf(const QImage& image, int x, int y, const QColor& colour)
{
    const QColor p = image.pixelColor(x, y);
    if (p == QColor(Qt::black))
        return false;
    // Over black, a translucent fill keeps the colour's proportions.
    const double scale =
        static_cast<double>(p.red() + p.green() + p.blue()) / (colour.red() + colour.green() + colour.blue());
    return std::abs(p.red() - colour.red() * scale) <= 3 && std::abs(p.green() - colour.green() * scale) <= 3 &&
           std::abs(p.blue() - colour.blue() * scale) <= 3;
}

FramingVerdict FaceVerdict(bool within)
{
    FramingVerdict v;
    v.faceFound = true;
    v.within = within;
    v.hint = within ? FramingHint::None : FramingHint::MoveCloser;
    v.leftEye = {120, 200};
    v.rightEye = {190, 200};
    v.chin = {155, 330};
    v.crown = {155, 70};
    return v;
}

TEST(FramingOverlay, BandsLinesAndMarksInTheVerdictsColour)
{
    const FramingGuides g = GuidesFor({164, 6, W, H}, FramingRules());
    for (const bool within : {true, false}) {
        SCOPED_TRACE(within ? "within" : "not within");
        const QColor colour = within ? FramingInColour() : FramingOutColour();
        const QColor other = within ? FramingOutColour() : FramingInColour();
        const QImage image = Painted(FaceVerdict(within));
        const int x = 20;  // away from the centre line and the face
        const int eyeBand = static_cast<int>((g.eyeBandTop + g.eyeBandBottom) / 2);
        const int crownBand = static_cast<int>((g.crownBandTop + g.crownBandBottom) / 2);
        const int chinBand = static_cast<int>((g.chinBandTop + g.chinBandBottom) / 2);
        for (const int y : {eyeBand, crownBand, chinBand}) {
            EXPECT_TRUE(TintOf(image, x, y, colour)) << "band at row " << y;
            EXPECT_FALSE(TintOf(image, x, y, other));
        }
        // Between the bands, away from the centre: the picture untouched.
        const int between = static_cast<int>((g.crownBandBottom + g.eyeBandTop) / 2);
        EXPECT_EQ(image.pixelColor(x, between), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(x, static_cast<int>((g.eyeBandBottom + g.chinBandTop) / 2)), QColor(Qt::black));
        // The centre line.
        EXPECT_TRUE(TintOf(image, static_cast<int>(g.centreX), between, colour));
        // The eye marks: rings of radius 4 around the eyes; the chin's mark across it.
        EXPECT_TRUE(TintOf(image, 120 + 4, 200, colour));
        EXPECT_TRUE(TintOf(image, 190 - 4, 200, colour));
        EXPECT_TRUE(TintOf(image, 155 + 6, 330, colour));
    }
}

TEST(FramingOverlay, NoFaceNoMarks)
{
    FramingVerdict none;
    const QImage image = Painted(none);
    const QImage withFace = Painted(FaceVerdict(false));
    EXPECT_NE(image, withFace);
    EXPECT_EQ(image.pixelColor(120 + 4, 200), image.pixelColor(120 + 4, 215)) << "no ring where an eye would be";
    EXPECT_TRUE(TintOf(image, 20, static_cast<int>(GuidesFor({164, 6, W, H}, FramingRules()).eyeBandTop) + 5,
                       FramingOutColour()));
}

}  // namespace
