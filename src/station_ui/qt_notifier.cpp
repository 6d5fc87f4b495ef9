// Operator notifications through Qt, or standard error when nobody is there to click.
#include "station_ui/qt_notifier.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include "platform/clock.h"
#include "platform/program_name.h"

// Shows the operator's boxes and questions modally, or hands their text to Report when
// non-interactive. ShowBox and Ask build a box on the stack over the window Owner picks, and Run
// blocks in a nested event loop until it is answered. Because that loop keeps delivering events,
// CloseMessageBox can be called meanwhile and finds the open box by its text in m_Closable.
QWidget* QtNotifier::Owner() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
        return active;
    return m_Parent;
}

void QtNotifier::Report(const std::string& text, const std::string& caption) const
{
    SayMessageBox(text, caption);
}

void QtNotifier::Run(QMessageBox& box) const
{
    // A box still open when the station ends (a termination signal, a newly started station)
    // goes with it, answered as by Esc, so the process can end.
    if (auto* station = qobject_cast<QDialog*>(m_Parent.data()))
        QObject::connect(station, &QDialog::finished, &box, &QMessageBox::reject);
    box.exec();
}

void QtNotifier::ShowBox(const std::string& text, const std::string& caption, bool closable)
{
    if (m_NonInteractive) {
        Report(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    Owner());
    if (closable)
        m_Closable[text] = &box;
    Run(box);
    if (closable)
        m_Closable.erase(text);
}

void QtNotifier::MessageBox(const std::string& text, const std::string& caption)
{
    ShowBox(text, caption, false);
}

void QtNotifier::ClosableMessageBox(const std::string& text, const std::string& caption)
{
    // A repeat of a text already on screen is dropped, which keeps one map entry per open box.
    if (m_Closable.count(text) == 0)
        ShowBox(text, caption, true);
}

void QtNotifier::CloseMessageBox(const std::string& text)
{
    const auto open = m_Closable.find(text);
    // Accepting only ends the box's loop; ShowBox removes the entry once Run returns.
    if (open != m_Closable.end())
        open->second->accept();
}

bool QtNotifier::Ask(const std::string& question, const std::string& caption, const std::string& yes,
                     const std::string& no)
{
    if (m_NonInteractive) {
        Report(question, caption);
        return false;
    }
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(question),
                    QMessageBox::NoButton, Owner());
    QPushButton* yesButton = box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
    QPushButton* noButton = box.addButton(QString::fromStdString(no), QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    Run(box);
    // Esc or the station finishing leaves another button or none as clicked, so both give false.
    return box.clickedButton() == yesButton;
}

void QtNotifier::Beep(int, int durationMs)
{
    if (!m_NonInteractive)
        QApplication::beep();
    // The wait also happens in non-interactive mode, keeping the caller's timing the same without
    // the bell.
    GetClock().SleepMs(durationMs);
}
