// The operator's camera controls in the main window: the keys, the motion buttons, "Home", the
// iris and flash level buttons, the mouse on the preview, and the Auto Position page. The logic
// lives in camera_control/; this file only turns Qt events into its calls.
#include "station_ui/station_extensions.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>

#include <map>
#include <optional>
#include <set>

#include "camera_control/auto_position.h"
#include "camera_control/brightness_control.h"
#include "camera_control/ptz_control.h"
#include "camera_control/ui/auto_position_widget.h"
#include "platform/qt/widget_controls.h"
#include "station/main_window_ids.h"
#include "station_ui/display_window.h"
#include "station_ui/kestrel_dlg.h"
#include "station_ui/prop_sheet.h"

namespace {

struct PtzKeyBinding {
    int qtKey;
    PtzKey key;
};
constexpr PtzKeyBinding PTZ_KEYS[] = {
    {Qt::Key_Shift, PtzKey::Shift},   {Qt::Key_Control, PtzKey::Ctrl},       {Qt::Key_Up, PtzKey::Up},
    {Qt::Key_Down, PtzKey::Down},     {Qt::Key_Left, PtzKey::Left},          {Qt::Key_Right, PtzKey::Right},
    {Qt::Key_Plus, PtzKey::ZoomIn},   {Qt::Key_Equal, PtzKey::ZoomIn},       {Qt::Key_PageUp, PtzKey::ZoomIn},
    {Qt::Key_Minus, PtzKey::ZoomOut}, {Qt::Key_Underscore, PtzKey::ZoomOut}, {Qt::Key_PageDown, PtzKey::ZoomOut},
};

// The PtzKey of a key event, if the keyboard control handles that key. Zoom in: the keypad's
// plus, and for keyboards without a keypad the main keyboard's plus (on its own key, or Shift
// with "=") and "=", and Page Up; zoom out: the keypad's minus, the main keyboard's minus (also
// as "_", the same key with Shift, so that releasing it after pressing Shift still stops the
// zoom) and Page Down.
bool PtzKeyOf(const QKeyEvent* event, PtzKey* key)
{
    for (const PtzKeyBinding& binding : PTZ_KEYS)
        if (event->key() == binding.qtKey) {
            *key = binding.key;
            return true;
        }
    return false;
}

bool IsArrow(PtzKey key)
{
    return key == PtzKey::Up || key == PtzKey::Down || key == PtzKey::Left || key == PtzKey::Right;
}

// A text box: a line edit, a spin box's text or a text edit, where the arrows move the cursor.
bool IsTextBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr;
}

// A text box the operator can type into: its keys are its own.
bool TakesTyping(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    return false;
}

// How long a key release is held back to see whether it is half of an auto-repeat (below).
constexpr int RELEASE_GRACE_MS = 30;

// One application-wide event filter that sees, before any widget does:
// - every key for the main window, once, as it reaches the control that has the focus (or the
//   window, when none has), before that control gets it: a consumed key goes no further, a key
//   passed on reaches the focused control and the dialog's own keyboard handling. A key typed
//   into a text box is the box's own (Shift and Ctrl are still followed). The X window system
//   reports keyboard auto-repeat as a release and a press with one timestamp, and Qt does not
//   always mark the pair as auto-repeat; a release is therefore held back for a moment, and a
//   press of the same key with the same timestamp turns the pair into the repeated key-down
//   that the keyboard control expects (a release would stop the camera and restart the steps);
// - the left mouse button on the six motion buttons: press starts a motion, release stops it;
// - the preview child's appearance, to hook the gestures on the picture.
class CameraControlFilter : public QObject {
public:
    explicit CameraControlFilter(CKestrelDlg& dialog) : QObject(&dialog), m_Dialog(dialog)
    {
        m_ReleaseTimer.setSingleShot(true);
        m_ReleaseTimer.setInterval(RELEASE_GRACE_MS);
        connect(&m_ReleaseTimer, &QTimer::timeout, this, [this] { FlushRelease(); });
        for (ControlName id : {IDC_TILT_UP, IDC_TILT_DOWN, IDC_PAN_LEFT, IDC_PAN_RIGHT, IDC_ZOOM_IN, IDC_ZOOM_OUT})
            if (QWidget* button = dialog.Controls().Widget(id))
                m_MotionButtons[button] = id;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // The key as it reaches the focused control, whether the window system delivered it
            // through the window or it was sent to the control; not again on its way up to the
            // control's parents.
            if (watched == FocusTarget())
                return OnKey(static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (const auto it = m_MotionButtons.find(watched); it != m_MotionButtons.end())
                return OnMotionButtonMouse(it->first, it->second, static_cast<QMouseEvent*>(event));
            if (watched == m_Dialog.Display())
                HookPreview();  // in case the preview was shown before this filter saw it
            return false;
        case QEvent::ChildPolished:
            if (watched == &m_Dialog)
                HookPreview();
            return false;
        default:
            return false;
        }
    }

private:
    StationContext& Context() { return m_Dialog.Logic().Context(); }
    // Where the main window's keys go: its focused control, else the window itself.
    QObject* FocusTarget() const
    {
        QWidget* focus = m_Dialog.focusWidget();
        return focus != nullptr ? focus : &m_Dialog;
    }

    struct PendingRelease {
        PtzKey key;
        quint64 timestamp;
    };

    bool OnKey(QKeyEvent* event)
    {
        PtzKey key;
        if (!PtzKeyOf(event, &key))
            return false;
        // Typing in a text box: the key, and later its release, are the box's.
        if (key != PtzKey::Shift && key != PtzKey::Ctrl) {
            if (event->type() == QEvent::KeyPress && TakesTyping(m_Dialog.focusWidget())) {
                m_TypedKeys.insert(key);
                return false;
            }
            if (event->type() == QEvent::KeyRelease && m_TypedKeys.erase(key) != 0)
                return false;
        }
        if (event->type() == QEvent::KeyRelease) {
            // Auto-repeat is a key-down only; a release marked as part of it releases nothing.
            if (event->isAutoRepeat())
                return false;
            FlushRelease();
            m_PendingRelease = PendingRelease{key, event->timestamp()};
            m_ReleaseTimer.start();
            return PtzKeyUpConsumed(Context().window, key);
        }
        if (m_PendingRelease && m_PendingRelease->key == key && m_PendingRelease->timestamp == event->timestamp()) {
            m_PendingRelease.reset();  // that release and this press are one auto-repeat
            m_ReleaseTimer.stop();
        }
        FlushRelease();
        // An aiming key stops "Frame" first (Shift and Ctrl only change the speed).
        if (key != PtzKey::Shift && key != PtzKey::Ctrl)
            m_Dialog.OnAimingAction();
        if (OnPtzKeyDown(Context(), key))
            return true;
        return !ReachesFocusedControl(key);
    }

    // An arrow key passed on goes to the focused control only when that is a (read-only) text
    // box, whose cursor it moves. Any other control would take it as navigation: a radio button
    // checks its neighbour ("Flash On", "Yes") and a push, tool or check button moves the focus
    // through the dialog, into the radio groups; the arrows only aim, whatever has the focus.
    // During a capture review the keys are the review panel's.
    bool ReachesFocusedControl(PtzKey key)
    {
        if (!IsArrow(key) || Context().window.m_ControlsHidden == 1)
            return true;
        return IsTextBox(m_Dialog.focusWidget());
    }

    // A held-back release takes effect.
    void FlushRelease()
    {
        if (!m_PendingRelease)
            return;
        const PtzKey key = m_PendingRelease->key;
        m_PendingRelease.reset();
        m_ReleaseTimer.stop();
        OnPtzKeyUp(Context(), key);
    }

    bool OnMotionButtonMouse(QObject* button, ControlName id, QMouseEvent* event)
    {
        if (event->button() != Qt::LeftButton)
            return false;
        if (event->type() == QEvent::MouseButtonRelease) {
            const bool over = static_cast<QWidget*>(button)->rect().contains(event->position().toPoint());
            OnMotionButtonUp(Context(), id, over);
            return false;
        }
        // A quick second click counts as a press too. A press refused by the zoom lock has shown
        // its message box; the button does not take the press, so it is not left held down.
        m_Dialog.OnAimingAction();
        return !OnMotionButtonDown(Context(), id);
    }

    void HookPreview()
    {
        CDisplayWindow* preview = m_Dialog.Display();
        if (preview == nullptr || preview == m_HookedPreview)
            return;
        m_HookedPreview = preview;
        // A press (also the start of a drag) and a double-click stop "Frame" first.
        preview->onPress = [this](int x, int y) {
            m_Dialog.OnAimingAction();
            OnPreviewButtonDown(Context(), m_Pointer, x, y);
        };
        preview->onDoubleClick = [this](int x, int y) {
            m_Dialog.OnAimingAction();
            OnPreviewDoubleClick(Context(), x, y);
        };
        preview->onRelease = [this](int x, int y) {
            if (OnPreviewButtonUp(Context(), m_Pointer, x, y) == PreviewRelease::OffsetSet)
                for (CAutoPosition* page : m_Dialog.Sheet().findChildren<CAutoPosition*>())
                    page->ShowOffsets();
        };
    }

    CKestrelDlg& m_Dialog;
    std::map<QObject*, ControlName> m_MotionButtons;  // children of the dialog, which owns this filter
    QPointer<CDisplayWindow> m_HookedPreview;
    PreviewPointer m_Pointer;  // the preview child's press point
    std::optional<PendingRelease> m_PendingRelease;
    QTimer m_ReleaseTimer;
    std::set<PtzKey> m_TypedKeys;  // pressed while a text box took typing, not yet released
};

// Connects a button's clicks to a handler on the main window's context.
void OnClicked(CKestrelDlg& dialog, ControlName id, void (*handler)(StationContext&))
{
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.Controls().Widget(id)))
        QObject::connect(button, &QAbstractButton::clicked, &dialog,
                         [&dialog, handler] { handler(dialog.Logic().Context()); });
}

// "Brighter" and "Darker" (their clicks, and so their keys): a step, and the flash level it gave
// on the status line.
void OnBrightnessClicked(CKestrelDlg& dialog, ControlName id, bool (*step)(StationContext&))
{
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.Controls().Widget(id)))
        QObject::connect(button, &QAbstractButton::clicked, &dialog, [&dialog, step] {
            StationContext& context = dialog.Logic().Context();
            if (!step(context))
                return;
            if (const std::string level = BrightnessLevelText(context); !level.empty())
                dialog.ShowStatus(level);
        });
}

}  // namespace

void WireCameraControls(CKestrelDlg& dialog)
{
    if (auto* home = qobject_cast<QAbstractButton*>(dialog.Controls().Widget(IDC_HOME)))
        QObject::connect(home, &QAbstractButton::clicked, &dialog, [&dialog] {
            dialog.OnAimingAction();
            OnHome(dialog.Logic().Context());
        });
    OnBrightnessClicked(dialog, IDC_IRIS, OnIris);
    OnBrightnessClicked(dialog, IDC_DARKER, OnDarker);
    OnClicked(dialog, IDC_FLASH_OFF, OnFlashOff);
    OnClicked(dialog, IDC_FLASH_ON, OnFlashOn);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new CameraControlFilter(dialog));
}

QWidget* CreateAutoPositionPage(MainWindow& mainWindow, QWidget* parent)
{
    return new CAutoPosition(mainWindow.Context().settings, mainWindow.Context().status, parent);
}
