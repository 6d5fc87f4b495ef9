// The main window's status line: a short text for the operator that clears itself after a few
// seconds (where the last still went, a badge application that took the output over). It shows
// in the window's QLabel named "statusLine"; a window without one shows nothing. A text wider
// than the line (a long path under a narrow crop) is shortened in its middle, so that its start
// and its end stay; the line's tooltip and accessible name hold it whole, and it is shortened
// again when the line's width changes.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

// How long a status text stays, in milliseconds.
constexpr int STATUS_SHOW_MS = 6000;

class StatusLine {
public:
    explicit StatusLine(QWidget* window, int showMs = STATUS_SHOW_MS);

    // Shows `text` for the time given at construction; a newer text replaces it and starts the
    // time again.
    void Show(const std::string& text);
    // What the line says now, whole ("" when it has cleared or there is no line).
    std::string Text() const;

private:
    // Puts m_Text into the label, shortened to its width.
    void Fit();

    QPointer<QLabel> m_Label;
    QTimer m_Clear;
    QString m_Text;
    std::unique_ptr<QObject> m_ResizeWatch;
};
