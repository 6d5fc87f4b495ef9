// DialogControls over Qt widgets: every widget of a dialog that carries a "controlId" property
// is reachable by that id.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>

#include "platform/dialog_controls.h"

class WidgetControls : public DialogControls {
public:
    // Collects the controls among the descendants of `root`.
    explicit WidgetControls(QWidget* root);
    // Adds a control created later (the preview child).
    void Register(int id, QWidget* widget);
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

// The control id a widget carries, or 0.
int ControlIdOf(const QObject* widget);
