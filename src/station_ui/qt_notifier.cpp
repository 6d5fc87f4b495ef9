// Operator notifications through Qt, or standard error when nobody is there to click.
#include "station_ui/qt_notifier.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

bool QtNotifier::AskQuestion(const std::string& text, const std::string& caption, const std::string& accept)
{
    if (m_NonInteractive) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return false;
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, m_Parent);
    QPushButton* yes = box.addButton(QString::fromStdString(accept), QMessageBox::AcceptRole);
    box.setDefaultButton(box.addButton(QMessageBox::Cancel));  // Enter does not replace by accident
    box.exec();
    return box.clickedButton() == yes;
}

void QtNotifier::Beep(int, int durationMs)
{
    if (!m_NonInteractive)
        QApplication::beep();
    GetClock().SleepMs(durationMs);
}
