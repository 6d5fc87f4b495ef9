// Operator notifications through Qt, or standard error when nobody is there to click.
#include "station_ui/qt_notifier.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

#include "platform/clock.h"

void QtNotifier::MessageBox(const std::string& text, const std::string& caption)
{
    if (m_NonInteractive) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    m_Parent);
    box.exec();
}

void QtNotifier::Beep(int, int durationMs)
{
    if (!m_NonInteractive)
        QApplication::beep();
    GetClock().SleepMs(durationMs);
}
