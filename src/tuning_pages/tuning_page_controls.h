// Controls by name over the widgets of a tuning page: the station's widget controls, plus the
// pages' up-down control (CSpinButtonCtrl) for ranges, positions and its text.
#pragma once

#include "platform/qt/widget_controls.h"

class TuningPageControls : public WidgetControls {
public:
    explicit TuningPageControls(QWidget* root) : WidgetControls(root) {}

    std::string Text(ControlName id) const override;
    void SetRange(ControlName id, int minimum, int maximum) override;
    void SetPosition(ControlName id, int position) override;
    int Position(ControlName id) const override;
};
