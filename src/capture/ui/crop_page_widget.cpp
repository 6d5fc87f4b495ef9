// The "Crop" page's widgets.
#include "capture/ui/crop_page_widget.h"

#include "ui_CPropPageCrop.h"

// Joins the crop widgets to a CropPage that does the work. The constructor only builds the
// widgets; Attach then creates the logic over the given controls, initialises it and connects the
// buttons, so Logic() may be used only after Attach.
CPropPageCrop::CPropPageCrop(StationContext& context, CropLayout& layout, QWidget* parent)
    : QWidget(parent), m_Ui(std::make_unique<Ui::CPropPageCrop>()), m_Context(context), m_Layout(layout)
{
    m_Ui->setupUi(this);
    m_pHeightEdit = m_Ui->heightEdit;
    m_pWidthEdit = m_Ui->widthEdit;
}

CPropPageCrop::~CPropPageCrop()
{
    // The logic refers to *m_Controls, so it has to go first.
    m_Logic.reset();
    m_Controls.reset();
}

void CPropPageCrop::Attach(std::unique_ptr<DialogControls> controls)
{
    m_Controls = std::move(controls);
    // The callback lets the logic lock or unlock both size edits together without knowing any Qt
    // type.
    m_Logic =
        std::make_unique<CropPage>(m_Context.settings, m_Context.status, m_Layout, *m_Controls, m_Context.notifier, [this](bool readOnly) {
            m_pWidthEdit->setReadOnly(readOnly);
            m_pHeightEdit->setReadOnly(readOnly);
        });
    m_Logic->OnInitDialog();
    WireSignals();
}

void CPropPageCrop::WireSignals()
{
    CropPage* page = m_Logic.get();
    // The number passed is the fixed crop's index, 0 to 3, and must stay matched to its button.
    connect(m_Ui->noCroppingRadio, &QRadioButton::clicked, this, [page] { page->ChooseFixedCrop(0); });
    connect(m_Ui->crop45Radio, &QRadioButton::clicked, this, [page] { page->ChooseFixedCrop(1); });
    connect(m_Ui->crop34Radio, &QRadioButton::clicked, this, [page] { page->ChooseFixedCrop(2); });
    connect(m_Ui->crop23Radio, &QRadioButton::clicked, this, [page] { page->ChooseFixedCrop(3); });
    connect(m_Ui->customRadio, &QRadioButton::clicked, this, [page] { page->OnCustom(); });
    connect(m_Ui->resizeButton, &QPushButton::clicked, this, [page] { page->ApplyCrop(); });
}
