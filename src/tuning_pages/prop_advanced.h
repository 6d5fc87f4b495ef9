// The "Advanced" page of the settings sheet: the thin Qt side. It builds its
// widgets from CPropAdvanced.ui, sets the fine zoom buttons' images, wires every signal in one
// place and forwards to the handler logic (advanced_page.h).
#pragma once

#include <QPixmap>
#include <QWidget>

#include <memory>

#include "station/session_state.h"
#include "station/station_settings.h"

namespace Ui {
class CPropAdvanced;
}

class AdvancedPage;
class CameraLink;
class TuningPageControls;

class CPropAdvanced : public QWidget {
    Q_OBJECT
public:
    // Builds the page and opens it at once: controls from `state`, the focus mode re-sent to the
    // camera, the zoom position read (350 ms of waits).
    CPropAdvanced(StationSettings& settings, CameraStatus& status, CameraLink& link, QWidget* parent = nullptr);
    ~CPropAdvanced() override;

    AdvancedPage& Logic() { return *m_pPage; }
    TuningPageControls& Controls() { return *m_pControls; }

private:
    void WireSignals();

    std::unique_ptr<Ui::CPropAdvanced> m_Ui;
    std::unique_ptr<TuningPageControls> m_pControls;
    std::unique_ptr<AdvancedPage> m_pPage;
    QPixmap m_bmpZoomIn;   // image 181 of button IDC_ADV_FINE_ZOOM_IN
    QPixmap m_bmpZoomOut;  // image 183 of button IDC_ADV_FINE_ZOOM_OUT
};

// The image of a tuning page bitmap by resource id; a null pixmap for an unknown id.
QPixmap LoadTuningBitmap(int resourceId);
