// The "Auto Position" page of the settings sheet: the thin Qt side of the page. It
// builds its widgets from CAutoPosition.ui, wires its signals in one place and forwards to the
// page's handler logic (camera_control/auto_position.h), which sees the widgets by control name.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "camera_control/auto_position.h"
#include "platform/qt/widget_controls.h"

namespace Ui {
class CAutoPosition;
}

// The page's controls by name. The instructions edit keeps its text exactly as set and shows each
// padded part on a line of its own: Qt's text layout lets blanks hang at a line's end instead of
// wrapping them, so the padding alone would not break the lines as the text intends.
class AutoPositionControls : public WidgetControls {
public:
    explicit AutoPositionControls(QWidget* page) : WidgetControls(page) {}

    void SetText(ControlName id, const std::string& text) override;
    std::string Text(ControlName id) const override;

private:
    std::string m_Instructions;  // the instructions edit's text as set
};

// The instructions as the page shows them: the padded parts one per line, blanks trimmed.
std::string InstructionsForDisplay(const std::string& text);

class CAutoPosition : public QWidget {
    Q_OBJECT
public:
    // Created by the settings sheet only for camera types 4 and 5.
    CAutoPosition(StationSettings& settings, CameraStatus& status, QWidget* parent);
    ~CAutoPosition() override;

    AutoPositionPage& Logic() { return *m_Logic; }
    AutoPositionControls& Controls() { return *m_Controls; }
    // The centre offsets were set by a click on the preview.
    void ShowOffsets();

private:
    void WireSignals();

    std::unique_ptr<Ui::CAutoPosition> m_Ui;
    std::unique_ptr<AutoPositionControls> m_Controls;
    std::unique_ptr<AutoPositionPage> m_Logic;
};
