// About box and password dialog.
#include "station_ui/dialogs.h"

#include "station/station_version.h"
#include "ui_CAboutDlg.h"
#include "ui_CPass.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_Ui(std::make_unique<Ui::CAboutDlg>())
{
    m_Ui->setupUi(this);
    m_Ui->versionLabel->setText(QStringLiteral("Orbel Vistrel %1").arg(QString::fromLatin1(StationVersion())));
    connect(m_Ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::Show(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}

CPass::CPass(QWidget* parent) : QDialog(parent), m_Ui(std::make_unique<Ui::CPass>())
{
    m_Ui->setupUi(this);
    connect(m_Ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CPass::~CPass() = default;

void CPass::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_Ui->passwordEdit->setFocus();
}

bool CPass::AskForPassword(QWidget* parent, std::string* entered)
{
    CPass dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *entered = dialog.m_Ui->passwordEdit->text().toStdString();
    return true;
}
