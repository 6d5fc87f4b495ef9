// The "Capture Type" page's widgets.
#include "capture/ui/capture_type_widget.h"

#include <QDir>
#include <QFileDialog>
#include <QHideEvent>

#include "ui_CCaptureType.h"

namespace {

// The platform's folder dialog, starting in the folder now set (when it exists).
bool AskFolderWithDialog(QWidget* parent, const std::string& folder, std::string* chosen)
{
    QFileDialog dialog(parent, "Select Path");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // A folder that is unset or gone is not passed on, so the dialog then opens in its own default
    // place.
    if (!folder.empty() && QDir(QString::fromStdString(folder)).exists())
        dialog.setDirectory(QString::fromStdString(folder));
    // exec blocks until the operator is done. On Cancel *chosen stays untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *chosen = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
    return true;
}

}  // namespace

// Builds only the widgets. The page logic does not exist until Attach, which is why the destructor
// and hideEvent test m_Logic first.
CCaptureType::CCaptureType(StationContext& context, QWidget* parent)
    : QWidget(parent), m_Ui(std::make_unique<Ui::CCaptureType>()), m_Context(context)
{
    m_Ui->setupUi(this);
}

CCaptureType::~CCaptureType()
{
    // OnClose needs the controls, and the logic holds a reference to *m_Controls, so the order is
    // close, drop the logic, then drop the controls.
    if (m_Logic)
        m_Logic->OnClose();
    m_Logic.reset();
    m_Controls.reset();
}

void CCaptureType::Attach(std::unique_ptr<DialogControls> controls)
{
    m_Controls = std::move(controls);
    m_Logic = std::make_unique<CaptureTypePage>(m_Context.settings, *m_Controls, m_Context.notifier);
    // The folder dialog is handed in as a callback, which keeps widgets out of the page logic. It
    // is set before OnInitDialog and before any signal can reach the page.
    m_Logic->askFolder = [this](const std::string& folder, std::string* chosen) {
        return AskFolderWithDialog(window(), folder, chosen);
    };
    m_Logic->OnInitDialog();
    WireSignals();
}

void CCaptureType::WireSignals()
{
    // The lambdas keep this raw pointer, so the page object must not be replaced while the
    // connections exist.
    CaptureTypePage* page = m_Logic.get();
    for (QRadioButton* b : {m_Ui->clipboardRadio, m_Ui->jpgRadio, m_Ui->bmpRadio})
        connect(b, &QRadioButton::clicked, this, [page] { page->OnCaptureTypeClicked(); });
    // textEdited fires for the operator's typing but not for setText, so the page can fill the
    // field without calling its own handler.
    connect(m_Ui->compressionEdit, &QLineEdit::textEdited, this, [page] { page->OnCompressionChanged(); });
    connect(m_Ui->fixedFileNameRadio, &QRadioButton::clicked, this, [page] { page->OnFixedFileName(); });
    connect(m_Ui->userFileNameRadio, &QRadioButton::clicked, this, [page] { page->OnUserFileName(); });
    connect(m_Ui->selectPathButton, &QPushButton::clicked, this, [page] { page->OnSelectPath(); });
}

// Hiding the page, for instance by switching tabs, is passed on as a loss of focus.
void CCaptureType::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_Logic)
        m_Logic->OnKillFocus();
}
