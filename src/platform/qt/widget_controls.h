// DialogControls over Qt widgets: every named widget of a dialog is reachable by its objectName,
// the name it has in the dialog's .ui file.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

#include "platform/dialog_controls.h"

class WidgetControls : public DialogControls {
public:
    // Collects the controls among the descendants of `root`.
    explicit WidgetControls(QWidget* root);
    // Adds a control created later (the preview child), giving the widget that name.
    void Register(ControlName name, QWidget* widget);
    QWidget* Widget(ControlName name) const;

    void Show(ControlName name, bool visible) override;
    bool IsVisible(ControlName name) const override;
    void Enable(ControlName name, bool enabled) override;
    bool IsEnabled(ControlName name) const override;
    void Move(ControlName name, int x, int y) override;
    void MoveResize(ControlName name, int x, int y, int width, int height) override;
    void Raise(ControlName name) override;
    void SetText(ControlName name, const std::string& text) override;
    std::string Text(ControlName name) const override;
    void SetCheck(ControlName name, bool checked) override;
    bool IsChecked(ControlName name) const override;
    void SetRange(ControlName name, int minimum, int maximum) override;
    void SetPosition(ControlName name, int position) override;
    int Position(ControlName name) const override;
    void SetFocus(ControlName name) override;

private:
    std::map<std::string, QPointer<QWidget>, std::less<>> m_Widgets;
};
