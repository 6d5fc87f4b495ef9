// The "Crop" page of the settings sheet as a Qt widget: built from CPropPageCrop.ui, every
// signal wired in one place to the page's handlers (crop_page.h).
#pragma once

#include <QWidget>

#include <memory>

#include "capture/crop_page.h"

namespace Ui {
class CPropPageCrop;
}
class QLineEdit;

class CPropPageCrop : public QWidget {
    Q_OBJECT
public:
    // `context` holds the settings the page edits; `layout` lays the main window out around a new crop.
    CPropPageCrop(StationContext& context, CropLayout& layout, QWidget* parent);
    ~CPropPageCrop() override;

    // Takes the page's controls by name (over this widget), opens the page and wires its signals.
    void Attach(std::unique_ptr<DialogControls> controls);
    CropPage& Logic() { return *m_Logic; }

private:
    void WireSignals();

    std::unique_ptr<Ui::CPropPageCrop> m_Ui;
    StationContext& m_Context;
    CropLayout& m_Layout;
    QLineEdit* m_pHeightEdit = nullptr;  // edit IDC_CROP_HEIGHT ("Vertical")
    QLineEdit* m_pWidthEdit = nullptr;   // edit IDC_CROP_WIDTH ("Horizonal")
    std::unique_ptr<DialogControls> m_Controls;
    std::unique_ptr<CropPage> m_Logic;
};
