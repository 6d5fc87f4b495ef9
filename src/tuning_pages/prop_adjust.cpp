// The "Flesh Tones" page's widgets and their wiring.
#include "tuning_pages/prop_adjust.h"

#include <QLineEdit>

#include "tuning_pages/adjust_page.h"
#include "tuning_pages/spin_button_ctrl.h"
#include "tuning_pages/tuning_page_controls.h"
#include "ui_CPropAdjust.h"

// Creates the widgets, joins each up-down to its edit and opens the page, all before the
// constructor returns. From then on a widget's signal calls a handler of the page logic, and the
// logic reaches the widgets by name through the controls adapter. The order is fixed: setupUi
// creates the widgets that the names stand for, and the adapter must exist before the page that is
// built on it.
CPropAdjust::CPropAdjust(StationSettings& settings, CameraStatus& status, WindowFrame* host, CameraLink& link, QWidget* parent)
    : QWidget(parent), m_Ui(std::make_unique<Ui::CPropAdjust>())
{
    m_Ui->setupUi(this);
    m_pControls = std::make_unique<TuningPageControls>(this);
    // Joined before OnInitDialog, because SetPos shows a position only in a buddy that is already
    // set.
    for (const AdjustSpin& spin : ADJUST_SPINS) {
        auto* spinCtrl = qobject_cast<CSpinButtonCtrl*>(m_pControls->Widget(spin.spinId));
        // The cast gives null for a widget of another class; SetBuddy takes a null edit and leaves
        // the spin without a buddy.
        auto* edit = qobject_cast<QLineEdit*>(m_pControls->Widget(spin.editId));
        if (spinCtrl != nullptr)
            spinCtrl->SetBuddy(edit);
    }
    m_pPage = std::make_unique<AdjustPage>(settings, status, *m_pControls, host, link);
    WireSignals();
    m_pPage->OnInitDialog(width());
}

// Defined here, where the types the header only declares are complete. Members go in reverse
// order, so the page is destroyed before the controls it was given.
CPropAdjust::~CPropAdjust() = default;

void CPropAdjust::WireSignals()
{
    AdjustPage* page = m_pPage.get();
    Ui::CPropAdjust* ui = m_Ui.get();
    connect(ui->liveRedSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaLiveRed(d); });
    connect(ui->liveBlueSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaLiveBlue(d); });
    connect(ui->liveColorSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaLiveColor(d); });
    connect(ui->flashRedSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaFlashRed(d); });
    connect(ui->flashBlueSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaFlashBlue(d); });
    connect(ui->flashColorSpin, &CSpinButtonCtrl::DeltaPos, this, [page](int d) { page->OnDeltaFlashColor(d); });
    // clicked comes from a user's click and not from setChecked, so code that sets a radio button
    // does not run these handlers.
    connect(ui->autoWhiteRadio, &QAbstractButton::clicked, this, [page] { page->SetAutoWhite(); });
    connect(ui->manualWhiteRadio, &QAbstractButton::clicked, this, [page] { page->SetManualWhite(); });
    connect(ui->defaultRadio, &QAbstractButton::clicked, this, [page] { page->OnFlashCorrection(0); });
    connect(ui->fluorescentRadio, &QAbstractButton::clicked, this, [page] { page->OnFlashCorrection(1); });
    connect(ui->slowRadio, &QAbstractButton::clicked, this, [page] { page->OnPtzSpeed(0); });
    connect(ui->medRadio, &QAbstractButton::clicked, this, [page] { page->OnPtzSpeed(1); });
    connect(ui->fastRadio, &QAbstractButton::clicked, this, [page] { page->OnPtzSpeed(2); });
    connect(ui->pageDefaultsButton, &QAbstractButton::clicked, this, [page] { page->ResetAdjustPage(); });
}
