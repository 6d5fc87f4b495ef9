// The "Enter file Name" dialog as a Qt dialog: built from CDialogEnterFileName.ui, a child of the
// window that asks for the name (so it opens above it); OK goes through the dialog's handler
// (enter_file_name.h), which may keep it open.
#pragma once

#include <QDialog>

#include <memory>

#include "capture/enter_file_name.h"

namespace Ui {
class CDialogEnterFileName;
}

class CDialogEnterFileName : public QDialog {
    Q_OBJECT
public:
    CDialogEnterFileName(Notifier& notifier, QWidget* parent);
    ~CDialogEnterFileName() override;

    // Takes the dialog's controls by name (over this dialog).
    void Attach(std::unique_ptr<DialogControls> controls);
    EnterFileName& Logic() { return *m_Logic; }

    // The dialog's initialisation, then the modal run; true when it ended with OK.
    bool Run();

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::CDialogEnterFileName> m_Ui;
    Notifier& m_Notifier;
    std::unique_ptr<DialogControls> m_Controls;
    std::unique_ptr<EnterFileName> m_Logic;
};
