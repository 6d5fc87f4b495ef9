// The "Capture Type" page of the settings sheet as a Qt widget: built from CCaptureType.ui,
// every signal wired in one place to the page's handlers (capture_type_page.h). "Select Path"
// opens the platform's folder dialog.
#pragma once

#include <QWidget>

#include <memory>

#include "capture/capture_type_page.h"

namespace Ui {
class CCaptureType;
}

class CCaptureType : public QWidget {
    Q_OBJECT
public:
    // `context` holds the settings the page edits and the notifier of its messages.
    CCaptureType(StationContext& context, QWidget* parent);
    // The page's closing steps run here, while its controls still exist.
    ~CCaptureType() override;

    // Takes the page's controls by name (over this widget), opens the page and wires its signals.
    void Attach(std::unique_ptr<DialogControls> controls);
    CaptureTypePage& Logic() { return *m_Logic; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void WireSignals();

    std::unique_ptr<Ui::CCaptureType> m_Ui;
    StationContext& m_Context;
    std::unique_ptr<DialogControls> m_Controls;
    std::unique_ptr<CaptureTypePage> m_Logic;
};
