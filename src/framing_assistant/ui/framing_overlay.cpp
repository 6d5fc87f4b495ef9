// Painting the framing overlay.
#include "framing_assistant/ui/framing_overlay.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

namespace {

// Opacity of the bands' fill and of their edges (0..255): the picture stays visible through
// them.
constexpr int BAND_FILL_ALPHA = 45;
constexpr int EDGE_ALPHA = 200;
constexpr double EYE_MARK_RADIUS = 4.0;
constexpr double CHIN_MARK_HALF_WIDTH = 10.0;

QColor WithAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The pens and brushes of one colour, made once: the overlay is painted on every preview frame,
// and each pen or brush made anew allocates.
struct OverlayTools {
    explicit OverlayTools(const QColor& colour)
        : bandFill(WithAlpha(colour, BAND_FILL_ALPHA)), centreFill(WithAlpha(colour, BAND_FILL_ALPHA / 2)),
          solidEdge(WithAlpha(colour, EDGE_ALPHA), 1.0, Qt::SolidLine),
          dashEdge(WithAlpha(colour, EDGE_ALPHA), 1.0, Qt::DashLine),
          centreLine(WithAlpha(colour, EDGE_ALPHA), 1.0, Qt::DashDotLine), mark(colour, 2.0),
          crownMark(colour, 2.0, Qt::DotLine)
    {
    }
    QBrush bandFill;
    QBrush centreFill;
    QPen solidEdge;
    QPen dashEdge;
    QPen centreLine;
    QPen mark;
    QPen crownMark;
};

const OverlayTools& ToolsFor(bool within)
{
    static const OverlayTools in(FramingInColour());
    static const OverlayTools out(FramingOutColour());
    return within ? in : out;
}

// A horizontal band across the crop with its two edges.
void Band(QPainter& p, const FramingGuides& g, double top, double bottom, const QBrush& fill, const QPen& edge)
{
    p.fillRect(QRectF(0.0, top, g.width, bottom - top), fill);
    p.setPen(edge);
    p.drawLine(QPointF(0.0, top), QPointF(g.width, top));
    p.drawLine(QPointF(0.0, bottom), QPointF(g.width, bottom));
}

// Face points count pixel centres from 0; the painter counts pixel edges.
QPointF At(const FacePoint& f)
{
    return {f.x + 0.5, f.y + 0.5};
}

}  // namespace

void PaintFramingOverlay(QPainter& p, const FramingGuides& g, const FramingVerdict& v)
{
    const OverlayTools& t = ToolsFor(v.within);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    Band(p, g, g.eyeBandTop, g.eyeBandBottom, t.bandFill, t.solidEdge);
    Band(p, g, g.crownBandTop, g.crownBandBottom, t.bandFill, t.dashEdge);
    Band(p, g, g.chinBandTop, g.chinBandBottom, t.bandFill, t.dashEdge);
    // The centre line, with the band of the face's centre between the bands above.
    p.fillRect(QRectF(g.centreBandLeft, g.crownBandBottom, g.centreBandRight - g.centreBandLeft,
                      g.chinBandTop - g.crownBandBottom),
               t.centreFill);
    p.setPen(t.centreLine);
    p.drawLine(QPointF(g.centreX, 0.0), QPointF(g.centreX, g.height));
    // The hair stays below this line.
    p.setPen(t.dashEdge);
    p.drawLine(QPointF(0.0, g.hairLine), QPointF(g.width, g.hairLine));
    if (v.faceFound) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(t.mark);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(At(v.leftEye), EYE_MARK_RADIUS, EYE_MARK_RADIUS);
        p.drawEllipse(At(v.rightEye), EYE_MARK_RADIUS, EYE_MARK_RADIUS);
        p.drawLine(At(v.leftEye), At(v.rightEye));
        const QPointF chin = At(v.chin);
        p.drawLine(chin - QPointF(CHIN_MARK_HALF_WIDTH, 0.0), chin + QPointF(CHIN_MARK_HALF_WIDTH, 0.0));
        const QPointF crown = At(v.crown);
        p.setPen(t.crownMark);
        p.drawLine(crown - QPointF(CHIN_MARK_HALF_WIDTH, 0.0), crown + QPointF(CHIN_MARK_HALF_WIDTH, 0.0));
        if (v.hairAboveCrown >= 0.0) {
            // The top of the hair: the edge above its topmost row.
            const QPointF hair(v.hairTop.x + 0.5, v.hairTop.y + 0.5);
            p.setPen(t.mark);
            p.drawLine(hair - QPointF(CHIN_MARK_HALF_WIDTH, 0.0), hair + QPointF(CHIN_MARK_HALF_WIDTH, 0.0));
        }
    }
    p.restore();
}
