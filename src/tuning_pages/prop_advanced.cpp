// The "Advanced" page's widgets, button images and wiring.
#include "tuning_pages/prop_advanced.h"

#include <QIcon>

#include "platform/qt/station_images.h"
#include "tuning_pages/advanced_page.h"
#include "tuning_pages/spin_button_ctrl.h"
#include "tuning_pages/tuning_page_controls.h"
#include "tuning_pages/tuning_page_ids.h"
#include "ui_CPropAdvanced.h"

namespace {

// The page's bitmaps: resource id and image.
struct TuningBitmap {
    int resourceId;
    // A path in Qt's resource system (leading colon), read as Latin-1.
    const char* path;
};
// A resource id without a row here gets a null pixmap from LoadTuningBitmap, and its button an
// empty icon.
constexpr TuningBitmap TUNING_BITMAPS[] = {
    {IDB_FINE_ZOOM_IN, ":/images/tuning_fine_zoom_in.png"},
    {IDB_FINE_ZOOM_OUT, ":/images/tuning_fine_zoom_out.png"},
};

}  // namespace

QPixmap LoadTuningBitmap(int resourceId)
{
    // Comes before the pixmap is made, since a resource path resolves only once its resources are
    // registered.
    RegisterStationImages();
    for (const TuningBitmap& bitmap : TUNING_BITMAPS)
        if (bitmap.resourceId == resourceId)
            return QPixmap(QString::fromLatin1(bitmap.path));
    return QPixmap();
}

// Each step needs the one before: the widgets, the adapter that finds them by name, the page that
// works through the adapter, and the signals that capture the page.
CPropAdvanced::CPropAdvanced(StationSettings& settings, CameraStatus& status, CameraLink& link, QWidget* parent)
    : QWidget(parent), m_Ui(std::make_unique<Ui::CPropAdvanced>())
{
    m_Ui->setupUi(this);
    // Both up-downs lie horizontally; their scroll notifications refresh the page.
    m_Ui->beforeSpin->SetOrientation(Qt::Horizontal);
    m_Ui->afterSpin->SetOrientation(Qt::Horizontal);
    // The edits are joined before the page opens, so that the first positions set on the spins
    // also appear as text.
    m_Ui->beforeSpin->SetBuddy(m_Ui->beforeEdit);
    m_Ui->afterSpin->SetBuddy(m_Ui->afterEdit);
    m_pControls = std::make_unique<TuningPageControls>(this);
    m_pPage = std::make_unique<AdvancedPage>(settings, status, *m_pControls, link);
    m_bmpZoomIn = LoadTuningBitmap(IDB_FINE_ZOOM_IN);
    m_bmpZoomOut = LoadTuningBitmap(IDB_FINE_ZOOM_OUT);
    m_Ui->fineZoomInButton->setIcon(QIcon(m_bmpZoomIn));
    m_Ui->fineZoomOutButton->setIcon(QIcon(m_bmpZoomOut));
    WireSignals();
    // Opening after the wiring runs no step handler: SetPos and SetRange emit neither DeltaPos nor
    // Scrolled.
    m_pPage->OnInitDialog();
}

CPropAdvanced::~CPropAdvanced() = default;

void CPropAdvanced::WireSignals()
{
    // The lambdas keep these raw pointers, so m_pPage must not be replaced once the signals are
    // wired.
    AdvancedPage* page = m_pPage.get();
    Ui::CPropAdvanced* ui = m_Ui.get();
    connect(ui->autoFocusRadio, &QAbstractButton::clicked, this, [page] { page->OnAutoFocus(); });
    connect(ui->manualFocusRadio, &QAbstractButton::clicked, this, [page] { page->OnManualFocus(); });
    // The numbers follow the order of the radio group, 0 to 2 from "Fastest" to "Best".
    connect(ui->fastestRadio, &QAbstractButton::clicked, this, [page] { page->OnLiveCapture(0); });
    connect(ui->medRadio, &QAbstractButton::clicked, this, [page] { page->OnLiveCapture(1); });
    connect(ui->bestRadio, &QAbstractButton::clicked, this, [page] { page->OnLiveCapture(2); });
    connect(ui->lockIrisCheck, &QAbstractButton::clicked, this, [page] { page->OnLockIris(); });
    connect(ui->lockZoomCheck, &QAbstractButton::clicked, this, [page] { page->OnLockZoom(); });
    connect(ui->lockColorCheck, &QAbstractButton::clicked, this, [page] { page->OnLockColor(); });
    connect(ui->beforeSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaBefore(d); });
    connect(ui->afterSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaAfter(d); });
    // Step emits DeltaPos before Scrolled, and these connections are direct. A click on the right
    // arrow therefore runs OnDeltaBefore(1) to its end and then OnHScroll, which shows the members
    // as the handler left them.
    connect(ui->beforeSpin, &CSpinButtonCtrl::Scrolled, this, [page] { page->OnHScroll(); });
    connect(ui->afterSpin, &CSpinButtonCtrl::Scrolled, this, [page] { page->OnHScroll(); });
    connect(ui->fineZoomInButton, &QAbstractButton::clicked, this, [page] { page->OnFineZoomIn(); });
    connect(ui->fineZoomOutButton, &QAbstractButton::clicked, this, [page] { page->OnFineZoomOut(); });
    connect(ui->pageDefaultsButton, &QAbstractButton::clicked, this, [page] { page->OnPageDefaults(); });
}
