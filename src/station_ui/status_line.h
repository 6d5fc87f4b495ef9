// The main window's status line: a short text for the operator that clears itself after a few
// seconds (where the last still went, a badge application that took the output over). It shows
// in the window's QLabel named "statusLine"; a window without one shows nothing.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <string>

// How long a status text stays, in milliseconds.
constexpr int STATUS_SHOW_MS = 6000;

class StatusLine {
public:
    explicit StatusLine(QWidget* window, int showMs = STATUS_SHOW_MS);

    // Shows `text` for the time given at construction; a newer text replaces it and starts the
    // time again.
    void Show(const std::string& text);
    // What the line shows now ("" when it has cleared or there is no line).
    std::string Text() const;

private:
    QPointer<QLabel> m_Label;
    QTimer m_Clear;
};
