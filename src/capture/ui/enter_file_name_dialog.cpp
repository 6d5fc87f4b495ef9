// The "Enter file Name" dialog's widgets.
#include "capture/ui/enter_file_name_dialog.h"

#include "ui_CDialogEnterFileName.h"

// Runs a modal prompt in which a separate handler decides whether OK may close it. Attach must
// come before Run, because it builds that handler over the controls; without it Run returns false
// at once.
CDialogEnterFileName::CDialogEnterFileName(Notifier& notifier, QWidget* parent)
    : QDialog(parent), m_Ui(std::make_unique<Ui::CDialogEnterFileName>()), m_Notifier(notifier)
{
    m_Ui->setupUi(this);
    connect(m_Ui->okButton, &QPushButton::clicked, this, &CDialogEnterFileName::accept);
    connect(m_Ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

CDialogEnterFileName::~CDialogEnterFileName()
{
    // The handler was built on *m_Controls, so it is destroyed first.
    m_Logic.reset();
    m_Controls.reset();
}

void CDialogEnterFileName::Attach(std::unique_ptr<DialogControls> controls)
{
    m_Controls = std::move(controls);
    m_Logic = std::make_unique<EnterFileName>(*m_Controls, m_Notifier);
}

bool CDialogEnterFileName::Run()
{
    if (!m_Logic)
        return false;
    m_Logic->OnInitDialog();
    m_Ui->fileNameEdit->setFocus();
    return exec() == QDialog::Accepted;
}

void CDialogEnterFileName::accept()
{
    // If OnOK returns false, the base accept is skipped and exec() in Run keeps looping.
    if (m_Logic && m_Logic->OnOK())
        QDialog::accept();
}
