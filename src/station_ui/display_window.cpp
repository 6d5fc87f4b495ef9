// Painting the live picture from the frame bitmap.
#include "station_ui/display_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/timing_trace.h"
#include "station/station_constants.h"
#include "station/station_context.h"

CDisplayWindow::CDisplayWindow(QWidget* parent, const StationState& state, uint8_t* frameBits)
    : QWidget(parent), m_State(state)
{
    if (frameBits != nullptr)
        m_Frame = QImage(frameBits, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH * 3, QImage::Format_BGR888);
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
    if (m_State.m_PreviewLive != 1) {
        if (!m_Still.isNull())
            painter.drawImage(0, 0, m_Still);
        return;
    }
    if (m_Frame.isNull())
        return;
    const int w = m_State.m_CropWidth;
    const int h = m_State.m_CropHeight;
    // The bitmap stores the picture's bottom row first: picture row y is memory row 479 - y.
    // Drawing the memory rows through a vertical flip puts the picture upright with no copy.
    const QRect source(m_State.m_CropLeft, FRAME_HEIGHT - m_State.m_CropTop - h, w, h);
    painter.setTransform(QTransform(1, 0, 0, -1, 0, h));
    painter.drawImage(QRect(0, 0, w, h), m_Frame, source);
    painter.resetTransform();
    if (!m_LivePainted) {
        m_LivePainted = true;
        TimingMark("first live frame painted");
    }
    if (paintOverLive) {
        painter.save();
        painter.setClipRect(QRect(0, 0, w, h));
        paintOverLive(painter);
        painter.restore();
    }
    if (m_State.m_CameraLost == 1) {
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

void CDisplayWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onPress)
        onPress(event->position().toPoint().x(), event->position().toPoint().y());
}

void CDisplayWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick(event->position().toPoint().x(), event->position().toPoint().y());
}

void CDisplayWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onRelease)
        onRelease(event->position().toPoint().x(), event->position().toPoint().y());
}
