// The small dialogs of the station: the About box and the password dialog.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class CAboutDlg;
class CPass;
}  // namespace Ui

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
    ~CAboutDlg() override;
    static void Show(QWidget* parent);

private:
    std::unique_ptr<Ui::CAboutDlg> m_Ui;
};

// The settings password dialog: a masked edit, OK and Cancel (Esc and the close box cancel too).
// OK with a password `matches` refuses says so in the dialog, empties the edit and stays open.
class CPass : public QDialog {
    Q_OBJECT
public:
    CPass(QWidget* parent, std::function<bool(const std::string&)> matches);
    ~CPass() override;
    // Runs the dialog; true once a matching password was entered, false when cancelled.
    static bool AskForPassword(QWidget* parent, const std::function<bool(const std::string&)>& matches);

    static constexpr const char* TITLE = "Settings Password";
    static constexpr const char* WRONG_TEXT = "Wrong password. Try again.";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnOk();

    std::unique_ptr<Ui::CPass> m_Ui;
    std::function<bool(const std::string&)> m_Matches;
};
