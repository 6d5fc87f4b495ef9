// Message boxes and beeps for the operator. In non-interactive mode (kiosks, scripts, tests)
// a message box prints "caption: text" on one line of standard error and counts as OK, and a
// question prints the same way and takes its default answer.
#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <string>

#include "platform/dialog_controls.h"

class QMessageBox;

class QtNotifier : public Notifier {
public:
    explicit QtNotifier(bool nonInteractive) : m_NonInteractive(nonInteractive) {}
    // The station's main window: message boxes open over it when no other window of the station
    // is in front (none: centred on the screen).
    void SetParent(QWidget* parent) { m_Parent = parent; }

    void MessageBox(const std::string& text, const std::string& caption) override;
    void ClosableMessageBox(const std::string& text, const std::string& caption) override;
    void CloseMessageBox(const std::string& text) override;
    // The platform's bell; the call blocks for the duration, as a tone would.
    void Beep(int frequency, int durationMs) override;
    bool CanAsk() const override { return !m_NonInteractive; }
    bool Ask(const std::string& question, const std::string& caption, const std::string& yes,
             const std::string& no) override;

    // The window a message box belongs to: the station's modal dialog in front (the file name,
    // the password), else its active window (the main window, the settings sheet), else the main
    // window. The box is that window's child, so the window manager keeps it above that window.
    QWidget* Owner() const;

private:
    void Report(const std::string& text, const std::string& caption) const;
    void Run(QMessageBox& box) const;
    // A message box with an OK button; a closable one is kept in m_Closable while it is open.
    void ShowBox(const std::string& text, const std::string& caption, bool closable);

    bool m_NonInteractive;
    QPointer<QWidget> m_Parent;
    std::map<std::string, QMessageBox*> m_Closable;  // the closable boxes open now, by text
};
