// The small dialogs of the station: the About box (dialog 100) and the password dialog
// (dialog 198).
#pragma once

#include <QDialog>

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

// The password dialog: a masked edit and OK; Esc and the close box cancel.
class CPass : public QDialog {
    Q_OBJECT
public:
    explicit CPass(QWidget* parent);
    ~CPass() override;
    // Runs the dialog; true with the entry when OK was pressed.
    static bool AskForPassword(QWidget* parent, std::string* entered);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::CPass> m_Ui;
};
