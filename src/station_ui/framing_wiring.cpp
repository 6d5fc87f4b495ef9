// The framing assistant wired into the main window: "Frame" (button and F), the overlay's check
// box "Framing guides" (and G), whose state is the setting "Framing Overlay". The preview tick,
// the overlay's paint and the hint under the picture are the window's own (kestrel_dlg.cpp); the
// aiming controls and "&CAPTURE" stop the assistant in their own wiring.
#include <QAbstractButton>
#include <QCheckBox>
#include <QShortcut>

#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/station_extensions.h"

void WireFraming(CKestrelDlg& dialog)
{
    FramingAssistant* framing = dialog.Framing();
    if (framing == nullptr)
        return;
    auto frame = [&dialog, framing] {
        framing->Frame();
        dialog.ShowFramingHint();
    };
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.Controls().Widget(IDC_FRAME)))
        QObject::connect(button, &QAbstractButton::clicked, &dialog, frame);
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_F), &dialog), &QShortcut::activated, &dialog, frame);

    auto* overlay = qobject_cast<QCheckBox*>(dialog.Controls().Widget(IDC_FRAMING_OVERLAY));
    if (overlay == nullptr)
        return;
    overlay->setChecked(framing->OverlayShown());
    QObject::connect(overlay, &QCheckBox::toggled, &dialog, [&dialog, framing](bool shown) {
        framing->SetOverlayShown(shown);
        if (CDisplayWindow* display = dialog.Display())
            display->update();
        dialog.ShowFramingHint();
    });
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_G), &dialog), &QShortcut::activated, overlay,
                     &QCheckBox::toggle);
}
