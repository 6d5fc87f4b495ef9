// The preview child window: shows the crop rectangle of the live frame at 1:1 at its top-left
// corner while the preview is live. The live frame is the main window's 640 x 480 24-bit
// bottom-up buffer, which the camera link writes each preview tick. Each paint copies the crop upright
// into a 32-bit picture kept for the purpose and draws that unchanged: Qt draws such a picture
// with a plain row copy, where a 24-bit or flipped one goes through its general blending path,
// which hands rows to worker threads and allocates on every paint.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class QPainter;

#include "station/capture_settings.h"
#include "station/session_state.h"
#include "station/window_state.h"

class CDisplayWindow : public QWidget {
    Q_OBJECT
public:
    // `capture` gives the crop, `window` whether the preview runs, `status` whether the camera is
    // away. `liveFrame` (may be null: nothing live is drawn) and `cropPixels`, which holds the
    // upright crop with room for a whole frame (FRAME_WIDTH x FRAME_HEIGHT), are owned by the
    // caller and kept while the child lives, so no crop size allocates on a paint.
    CDisplayWindow(QWidget* parent, const CaptureSettings& capture, const WindowState& window,
                   const CameraStatus& status, const uint8_t* liveFrame, uint32_t* cropPixels);

    // Mouse gestures on the picture, in child pixels; set by the main window.
    std::function<void(int x, int y)> onPress;
    std::function<void(int x, int y)> onDoubleClick;
    std::function<void(int x, int y)> onRelease;
    // Paints over the live picture after the crop, in the crop's pixels and clipped to it (the
    // framing overlay), when overLiveShown says there is something to paint (always when it is
    // not set); only on the screen, never into a still.
    std::function<void(QPainter& painter)> paintOverLive;
    std::function<bool()> overLiveShown;

    // While the preview is stopped the child draws this image at its top-left instead (the
    // still under review); an empty image draws nothing.
    void SetStill(const QImage& still);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const CaptureSettings& m_Capture;  // the crop
    const WindowState& m_Window;       // whether the preview runs
    const CameraStatus& m_Status;      // whether the camera is away
    // Copies the crop of the frame bits upright into m_Crop; false when the crop does not lie
    // within the frame.
    bool CopyCropUpright();

    const uint8_t* m_FrameBits = nullptr;
    uint32_t* m_CropPixels = nullptr;
    QImage m_Crop;  // the crop, upright, 32-bit, over m_CropPixels; made again when its size changes
    QImage m_Still;
    bool m_LivePainted = false;  // a live frame has been painted (the timing trace's mark)
};
