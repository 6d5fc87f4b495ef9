// Message boxes and beeps for the operator. In non-interactive mode (kiosks, scripts, tests)
// a message box prints "caption: text" on one line of standard error and counts as OK.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/dialog_controls.h"

class QtNotifier : public Notifier {
public:
    explicit QtNotifier(bool nonInteractive) : m_NonInteractive(nonInteractive) {}
    // The window message boxes are centred on (none: centred on the screen).
    void SetParent(QWidget* parent) { m_Parent = parent; }

    void MessageBox(const std::string& text, const std::string& caption) override;
    // The platform's bell; the call blocks for the duration, as a tone would.
    void Beep(int frequency, int durationMs) override;
    bool CanAsk() const override { return !m_NonInteractive; }
    // Non-interactive: printed like a message box, and answered Cancel.
    bool AskQuestion(const std::string& text, const std::string& caption, const std::string& accept) override;

private:
    bool m_NonInteractive;
    QPointer<QWidget> m_Parent;
};
