// The clipboard and painting through Qt.
#include "platform/imaging/imaging_display.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

QImage ImageToQImage(const ImageBitmap& bitmap)
{
    if (!ImageIsAllocated(bitmap))
        return {};
    // Wrap the B, G, R rows without copying, then convert (which copies) to the common layout.
    const QImage wrapped(bitmap.pixels, bitmap.width, bitmap.height, bitmap.bytesPerLine, QImage::Format_BGR888);
    // The wrapper only borrows bitmap.pixels; changing the format gives the result its own memory,
    // so it may outlive the bitmap.
    return wrapped.convertToFormat(QImage::Format_RGB888);
}

int ImageCopyToClipboard(const ImageBitmap& bitmap)
{
    if (!ImageIsAllocated(bitmap))
        return IMAGE_INVALID;
    // The cast gives null both without an application and with a plain QCoreApplication; this must
    // come first, as QGuiApplication::clipboard() needs the GUI kind.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return IMAGE_NO_CLIPBOARD;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return IMAGE_NO_CLIPBOARD;
    clipboard->setImage(ImageToQImage(bitmap));
    return IMAGE_SUCCESS;
}

int ImagePaint(QPainter& painter, const ImageBitmap& bitmap, const QRect* source, const QRect& destination)
{
    if (!ImageIsAllocated(bitmap))
        return IMAGE_INVALID;
    // No conversion here: the borrowed pixels are needed only until drawImage returns.
    const QImage wrapped(bitmap.pixels, bitmap.width, bitmap.height, bitmap.bytesPerLine, QImage::Format_BGR888);
    const QRect from = source != nullptr ? *source : wrapped.rect();
    const QPainter::CompositionMode previous = painter.compositionMode();
    // Source mode overwrites what is already at the destination; the painter's own mode is put
    // back afterwards so the caller's later drawing is unaffected.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(destination, wrapped, from);
    painter.setCompositionMode(previous);
    return IMAGE_SUCCESS;
}
