// About box and password dialog.
#include "station_ui/dialogs.h"

#include "station/station_version.h"
#include "ui_CAboutDlg.h"
#include "ui_CPass.h"

// Two modal dialogs, each built and run on the stack by its static method. The password dialog
// leaves the verdict to the caller's callback: OK accepts only when it returns true, so the result
// of exec() alone tells the caller the outcome.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_Ui(std::make_unique<Ui::CAboutDlg>())
{
    m_Ui->setupUi(this);
    m_Ui->versionLabel->setText(QStringLiteral("Orbel Vistrel %1").arg(QString::fromLatin1(StationVersion())));
    connect(m_Ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defaulted here because unique_ptr needs the complete Ui type to delete it, and the header only
// forward-declares it.
CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::Show(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}

CPass::CPass(QWidget* parent, std::function<bool(const std::string&)> matches)
    : QDialog(parent), m_Ui(std::make_unique<Ui::CPass>()), m_Matches(std::move(matches))
{
    m_Ui->setupUi(this);
    setWindowTitle(QString::fromLatin1(TITLE));
    m_Ui->wrongLabel->setText(QString::fromLatin1(WRONG_TEXT));
    m_Ui->wrongLabel->hide();
    connect(m_Ui->okButton, &QPushButton::clicked, this, &CPass::OnOk);
    connect(m_Ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void CPass::OnOk()
{
    if (m_Matches(m_Ui->passwordEdit->text().toStdString())) {
        accept();
        return;
    }
    m_Ui->wrongLabel->show();
    // The message stays up during later tries; each refusal empties the edit for a fresh entry.
    m_Ui->passwordEdit->clear();
    m_Ui->passwordEdit->setFocus();
}

CPass::~CPass() = default;

void CPass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_Ui->passwordEdit->setFocus();
}

bool CPass::AskForPassword(QWidget* parent, const std::function<bool(const std::string&)>& matches)
{
    CPass dialog(parent, matches);
    return dialog.exec() == QDialog::Accepted;
}
