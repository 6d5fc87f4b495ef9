// The capture sequence wired into the Qt main window ("&CAPTURE", the review panel, "Save" and
// "Don't Save"), its window services (clipboard, the still in the preview, the busy cursor, the
// "Enter file Name" dialog), and the Capture Type and Crop pages of the settings sheet.
#include "station_ui/station_extensions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>

#include <memory>

#include "capture/capture_sequence.h"
#include "capture/ui/capture_type_widget.h"
#include "capture/ui/crop_page_widget.h"
#include "capture/ui/enter_file_name_dialog.h"
#include "platform/imaging/imaging_display.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"

namespace {

class QtCaptureHost : public CaptureHost {
public:
    explicit QtCaptureHost(CKestrelDlg& dialog) : m_Dialog(dialog) {}

    bool OpenClipboard() override { return QGuiApplication::clipboard() != nullptr; }

    void ShowStill(const ImageBitmap& still) override
    {
        CDisplayWindow* display = m_Dialog.Display();
        if (display == nullptr)
            return;
        QImage canvas(still.width, still.height, QImage::Format_RGB888);
        QPainter painter(&canvas);
        ImagePaint(painter, still, nullptr, QRect(0, 0, still.width, still.height));
        painter.end();
        display->SetStill(canvas);
    }

    void ClearStill() override
    {
        if (CDisplayWindow* display = m_Dialog.Display())
            display->SetStill(QImage());
    }

    void RedrawWindow() override { m_Dialog.repaint(); }

    void SetBusyCursor(bool busy) override
    {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    bool AskFileName(const std::string& folder, int captureType, std::string* name) override
    {
        // Nobody can type a name in non-interactive mode: the dialog counts as cancelled.
        if (!m_Dialog.Logic().Context().notifier.CanAsk())
            return false;
        CDialogEnterFileName dialog(m_Dialog.Logic().Context().notifier, &m_Dialog);
        dialog.Attach(std::make_unique<WidgetControls>(&dialog));
        dialog.Logic().m_strPath = folder;
        dialog.Logic().m_nFileType = captureType;
        if (!dialog.Run())
            return false;
        *name = dialog.Logic().m_strFileName;
        return true;
    }

private:
    CKestrelDlg& m_Dialog;
};

// The sequence and its host live with the main window's logic, which releases a still that a
// review still holds before the window's parts go away.
struct CaptureExtension : MainWindowExtension {
    explicit CaptureExtension(CKestrelDlg& dialog) : host(dialog), sequence(dialog.Logic(), host) {}
    QtCaptureHost host;
    CaptureSequence sequence;
};

QAbstractButton* Button(CKestrelDlg& dialog, ControlName id)
{
    return qobject_cast<QAbstractButton*>(dialog.Controls().Widget(id));
}

}  // namespace

CaptureSequence* WireCapture(CKestrelDlg& dialog)
{
    auto extension = std::make_unique<CaptureExtension>(dialog);
    CaptureSequence* sequence = &extension->sequence;
    dialog.Logic().AttachExtension(std::move(extension));

    // While a capture handler runs, the positions it gives the sliders are not scroll messages
    // of the operator (a track bar's position set by the program sends none).
    auto handling = std::make_shared<bool>(false);
    auto run = [handling](auto&& handler) {
        return [handling, handler] {
            *handling = true;
            handler();
            *handling = false;
        };
    };

    if (QAbstractButton* b = Button(dialog, IDC_CAPTURE))
        QObject::connect(b, &QAbstractButton::clicked, &dialog, run([&dialog, sequence] {
                             // Enter presses "&CAPTURE" (the default button) and comes here too.
                             dialog.OnCaptureStarted();
                             sequence->OnCapture();
                             dialog.ShowFramingHint();  // the live picture's hint goes with it
                         }));
    if (QAbstractButton* b = Button(dialog, IDC_SAVE))
        QObject::connect(b, &QAbstractButton::clicked, &dialog, run([sequence] { sequence->OnSaveStill(); }));
    if (QAbstractButton* b = Button(dialog, IDC_DONT_SAVE))
        QObject::connect(b, &QAbstractButton::clicked, &dialog, run([sequence] { sequence->OnDiscardStill(); }));
    for (const ControlName id : PREVIEW_CAPTURE_RADIOS)
        if (QAbstractButton* b = Button(dialog, id))
            QObject::connect(b, &QAbstractButton::clicked, &dialog,
                             run([sequence] { sequence->OnPreviewCaptureChoice(); }));
    if (QAbstractButton* b = Button(dialog, IDC_CORRECTION_DEFAULT))
        QObject::connect(b, &QAbstractButton::clicked, &dialog, run([sequence] { sequence->OnCorrectionDefault(); }));
    // The value boxes beside the sliders take a typed offset; when the typing ends they show the
    // offset in force.
    for (const ControlName id : {IDC_RED_EDIT, IDC_BLUE_EDIT}) {
        auto* edit = qobject_cast<QLineEdit*>(dialog.Controls().Widget(id));
        if (edit == nullptr)
            continue;
        QObject::connect(edit, &QLineEdit::textEdited, &dialog,
                         run([sequence, id] { sequence->OnCorrectionEdited(id); }));
        QObject::connect(edit, &QLineEdit::editingFinished, &dialog,
                         run([sequence, id] { sequence->OnCorrectionEditDone(id); }));
    }
    for (const ControlName id : {IDC_RED_SLIDER, IDC_BLUE_SLIDER}) {
        auto* slider = qobject_cast<QSlider*>(dialog.Controls().Widget(id));
        if (slider == nullptr)
            continue;
        // -50 at the top, and the Up key moves the thumb up.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        QObject::connect(slider, &QSlider::valueChanged, &dialog, [sequence, handling, slider, id] {
            if (*handling || slider->isHidden())
                return;
            *handling = true;
            sequence->OnCorrectionSlider(id);
            *handling = false;
        });
    }
    return sequence;
}

QWidget* CreateCaptureTypePage(MainWindow& mainWindow, QWidget* parent)
{
    auto* page = new CCaptureType(mainWindow.Context(), parent);
    page->Attach(std::make_unique<WidgetControls>(page));
    return page;
}

QWidget* CreateCropPage(MainWindow& mainWindow, QWidget* parent)
{
    auto* page = new CPropPageCrop(mainWindow.Context(), mainWindow, parent);
    page->Attach(std::make_unique<WidgetControls>(page));
    return page;
}
