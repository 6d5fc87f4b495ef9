// The main window's status line.
#include "station_ui/status_line.h"

StatusLine::StatusLine(QWidget* window, int showMs)
    : m_Label(window != nullptr ? window->findChild<QLabel*>("statusLine") : nullptr)
{
    m_Clear.setSingleShot(true);
    m_Clear.setInterval(showMs);
    QObject::connect(&m_Clear, &QTimer::timeout, [this] {
        if (m_Label)
            m_Label->clear();
    });
}

void StatusLine::Show(const std::string& text)
{
    if (!m_Label)
        return;
    m_Label->setText(QString::fromStdString(text));
    m_Clear.start();
}

std::string StatusLine::Text() const
{
    return m_Label ? m_Label->text().toStdString() : std::string();
}
