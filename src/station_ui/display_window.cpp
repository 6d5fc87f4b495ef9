// Painting the live picture from the frame bitmap.
#include "station_ui/display_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/timing_trace.h"
#include "station/station_constants.h"
#include "station/station_context.h"

// Paints either a still or the live crop, chosen anew on each paint from state the caller owns.
// Settings, window state and camera status are held by reference, so a change shows at the next
// repaint without a setter. A live paint first converts the crop, then layers the overlay and the
// camera-lost notice over it. Left-button gestures go out through optional callbacks.
CDisplayWindow::CDisplayWindow(QWidget* parent, const CaptureSettings& capture, const WindowState& window,
                               const CameraStatus& status, const uint8_t* liveFrame, uint32_t* cropPixels)
    : QWidget(parent), m_Capture(capture), m_Window(window), m_Status(status), m_FrameBits(liveFrame),
      m_CropPixels(cropPixels)
{
    // Only the crop rectangle is painted; the rest of the child shows what lies beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void CDisplayWindow::SetStill(const QImage& still)
{
    m_Still = still;
    update();
}

void CDisplayWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_Window.m_PreviewLive != 1) {
        if (!m_Still.isNull())
            painter.drawImage(0, 0, m_Still);
        return;
    }
    if (m_FrameBits == nullptr)
        return;
    const int w = m_Capture.m_CropWidth;
    const int h = m_Capture.m_CropHeight;
    if (!CopyCropUpright())
        return;
    painter.drawImage(0, 0, m_Crop);
    if (!m_LivePainted) {
        m_LivePainted = true;
        TimingMark("first live frame painted");
    }
    // The painter's state is saved only for an overlay that paints: each save allocates.
    if (paintOverLive && (!overLiveShown || overLiveShown())) {
        // Restoring drops the clip and whatever pen or font the overlay set, so the notice below
        // starts from the painter's defaults.
        painter.save();
        painter.setClipRect(QRect(0, 0, w, h));
        paintOverLive(painter);
        painter.restore();
    }
    if (m_Status.m_CameraLost == 1) {
        // The last picture stays, dimmed, with the reason across it; nothing blocks the window.
        painter.fillRect(QRect(0, 0, w, h), QColor(0, 0, 0, 150));
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 1.4);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromUtf8(CAMERA_DISCONNECTED_TEXT) + "\n" + tr("Waiting for it to come back"));
    }
}

bool CDisplayWindow::CopyCropUpright()
{
    const int left = m_Capture.CropLeft();
    const int top = m_Capture.CropTop();
    const int w = m_Capture.m_CropWidth;
    const int h = m_Capture.m_CropHeight;
    // A crop partly outside the frame would read beyond the frame's bytes, so nothing is drawn for
    // it.
    if (w < 1 || h < 1 || left < 0 || top < 0 || left + w > FRAME_WIDTH || top + h > FRAME_HEIGHT)
        return false;
    // This QImage wraps m_CropPixels without copying or owning it. A null m_Crop has width 0, so
    // the first valid crop always gets here.
    if (m_Crop.width() != w || m_Crop.height() != h)
        m_Crop = QImage(reinterpret_cast<uchar*>(m_CropPixels), w, h, w * 4, QImage::Format_RGB32);
    // The bitmap stores the picture's bottom row first: picture row y is memory row 479 - y.
    uchar* out = m_Crop.bits();
    const qsizetype outStride = m_Crop.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        // With a 640 x 480 frame, left 20, top 10 and y 0, this is memory row 469, byte (469 * 640
        // + 20) * 3 = 900540.
        const uint8_t* in = m_FrameBits + (static_cast<size_t>(FRAME_HEIGHT - 1 - (top + y)) * FRAME_WIDTH + left) * 3;
        auto* row = reinterpret_cast<QRgb*>(out + y * outStride);
        for (int x = 0; x < w; ++x, in += 3)
            row[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
    }
    return true;
}

void CDisplayWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onPress)
        onPress(event->position().toPoint().x(), event->position().toPoint().y());
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so onPress
// runs once for the pair.
void CDisplayWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

// Qt keeps sending the mouse to the pressed widget, so a release after a drag can carry
// coordinates outside the picture, even negative ones.
void CDisplayWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onRelease)
        onRelease(event->position().toPoint().x(), event->position().toPoint().y());
}
