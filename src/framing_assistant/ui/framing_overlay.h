// The framing overlay on the live picture: the target eye band, the crown and chin bands, the
// crop's centre line with the band the face's centre may lie in, and the detected eyes, chin and
// crown, in one colour when the face is within the rules and another when not. It paints only
// on the screen's painter of the preview; the stills are made from the camera's frames and never
// see it.
#pragma once

#include <QColor>

#include "framing_assistant/framing_rules.h"

class QPainter;

// The overlay's two colours.
inline QColor FramingInColour()
{
    return QColor(70, 210, 90);
}
inline QColor FramingOutColour()
{
    return QColor(255, 150, 30);
}

// Paints onto `painter` in preview coordinates (the crop's top-left corner at (0, 0), one unit a
// pixel). The face marks are drawn when `verdict` has a face.
void PaintFramingOverlay(QPainter& painter, const FramingGuides& guides, const FramingVerdict& verdict);
