// The "Flesh Tones" page of the settings sheet: the thin Qt side. It builds its
// widgets from CPropAdjust.ui, wires every signal in one place and forwards to the handler
// logic (adjust_page.h), which reaches the widgets through controls by name.
#pragma once

#include <QWidget>

#include <memory>

#include "station/session_state.h"
#include "station/station_settings.h"

namespace Ui {
class CPropAdjust;
}

class AdjustPage;
class CameraLink;
class WindowFrame;
class TuningPageControls;

class CPropAdjust : public QWidget {
    Q_OBJECT
public:
    // Builds the page and opens it at once: spin ranges, the values of `state`, room for the
    // sheet on the left of the main window (`host`; null leaves the main window in place).
    CPropAdjust(StationSettings& settings, CameraStatus& status, WindowFrame* host, CameraLink& link, QWidget* parent = nullptr);
    ~CPropAdjust() override;

    AdjustPage& Logic() { return *m_pPage; }
    TuningPageControls& Controls() { return *m_pControls; }

private:
    void WireSignals();

    std::unique_ptr<Ui::CPropAdjust> m_Ui;
    std::unique_ptr<TuningPageControls> m_pControls;
    std::unique_ptr<AdjustPage> m_pPage;
};
