// The settings sheet and its page table.
#include "station_ui/prop_sheet.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "main_window/main_window.h"
#include "station_ui/station_extensions.h"
#include "tuning_pages/adjust_page.h"
#include "tuning_pages/advanced_page.h"

QWidget* CreateEmptyPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setMinimumSize(300, 320);
    return page;
}

const std::vector<SheetPage>& SheetPages()
{
    static const std::vector<SheetPage> pages = {
        {"Flesh Tones", CreateFleshTonesPage},     {"Advanced", CreateAdvancedPage},
        {"Capture Type", CreateCaptureTypePage},   {"Crop", CreateCropPage},
        {"Auto Position", CreateAutoPositionPage},
    };
    return pages;
}

CMyPropSheet::CMyPropSheet(MainWindow& mainWindow) : QDialog(nullptr), m_MainWindow(mainWindow)
{
    setWindowTitle("Adjust");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    m_Tabs->setUsesScrollButtons(false);  // every tab's caption in view, as the sheet's tabs are
    layout->addWidget(m_Tabs);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    layout->addWidget(buttons);
    // The pages apply every change at once: OK closes the sheet keeping them, Cancel (Esc, the
    // close box) puts back the settings and the camera's live values the sheet opened with.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CMyPropSheet::Open(bool withAutoPositionPage)
{
    DeletePages();
    const auto& pages = SheetPages();
    const size_t count = withAutoPositionPage ? pages.size() : pages.size() - 1;
    for (size_t i = 0; i < count; ++i)
        m_Tabs->addTab(pages[i].create(m_MainWindow, m_Tabs), pages[i].caption);
    m_Tabs->setCurrentIndex(0);
    // Sized now and shown once placed, so it never shows where it does not stay.
    adjustSize();
}

int CMyPropSheet::PageCount() const
{
    return m_Tabs->count();
}

QWidget* CMyPropSheet::Page(int index) const
{
    return m_Tabs->widget(index);
}

void CMyPropSheet::DeletePages()
{
    // Last to first, as the sheet's window goes away.
    for (int i = m_Tabs->count() - 1; i >= 0; --i) {
        QWidget* page = m_Tabs->widget(i);
        m_Tabs->removeTab(i);
        delete page;
    }
}

void CMyPropSheet::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    DeletePages();
}

void CMyPropSheet::done(int result)
{
    QDialog::done(result);
    // The pages write what they hold as they go; only then are the settings whole.
    DeletePages();
    StationContext& context = m_MainWindow.Context();
    const CameraSettings left = context.settings.camera;
    const auto opening = m_MainWindow.OnSheetClosed(result == QDialog::Accepted);
    if (!opening)
        return;
    SendLiveColorChanges(context.link, left, context.settings.camera);
    SendPictureChanges(context.link, context.status, left, context.settings.camera, opening->apertureCode);
}
