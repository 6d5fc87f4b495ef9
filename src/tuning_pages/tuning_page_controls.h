// Controls by id over the widgets of a tuning page: every descendant of the page that carries a
// "controlId" property is reachable by that id. Knows the page's kinds of control: edits,
// labels, group boxes, buttons, check boxes, radio buttons and the up-down control.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

#include "platform/dialog_controls.h"

class TuningPageControls : public DialogControls {
public:
    explicit TuningPageControls(QWidget* root);
    // The widget with the id, or null.
    QWidget* Widget(int id) const;

    void Show(int id, bool visible) override;
    bool IsVisible(int id) const override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void Move(int id, int x, int y) override;
    void MoveResize(int id, int x, int y, int width, int height) override;
    void Raise(int id) override;
    void SetText(int id, const std::string& text) override;
    std::string Text(int id) const override;
    void SetCheck(int id, bool checked) override;
    bool IsChecked(int id) const override;
    void SetRange(int id, int minimum, int maximum) override;
    void SetPosition(int id, int position) override;
    int Position(int id) const override;
    void SetFocus(int id) override;

private:
    std::map<int, QPointer<QWidget>> m_Widgets;
};
