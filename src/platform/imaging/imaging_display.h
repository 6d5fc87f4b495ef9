// The imaging toolkit on the screen: a bitmap record on the clipboard (as an image any
// application can paste) and painted into a window. Needs a Qt GUI application for both.
#pragma once

#include <QImage>
#include <QRect>

#include "platform/imaging/imaging_kernel.h"

class QPainter;

// A deep copy of the image (RGB888); a null image without one.
QImage ImageToQImage(const ImageBitmap& bitmap);

// Puts the image on the system clipboard. IMAGE_NO_CLIPBOARD without a GUI application,
// IMAGE_INVALID without an image.
int ImageCopyToClipboard(const ImageBitmap& bitmap);

// Draws the `source` rectangle of the image (null: the whole image) into `destination` as a
// plain copy of the pixels (no blending), scaled when the sizes differ.
int ImagePaint(QPainter& painter, const ImageBitmap& bitmap, const QRect* source, const QRect& destination);
