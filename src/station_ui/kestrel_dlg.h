// The main window: the thin Qt side of the station. It builds its widgets from
// CKestrelDlg.ui, wires every signal in one place, and forwards to the handler logic
// (station/main_window.h), for which it provides the controls by name, the notifier and the
// window-level services.
#pragma once

#include <QDialog>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

#include "framing_assistant/framing_assistant.h"
#include "main_window/main_window.h"
#include "station/station_settings.h"
#include "station_ui/preview_timer.h"

namespace Ui {
class CKestrelDlg;
}

class CameraLink;
class CDisplayWindow;
class CaptureSequence;
class CMyPropSheet;
class Notifier;
class StationServer;
class StatusLine;
class WidgetControls;

class CKestrelDlg : public QDialog, public MainWindowHost {
    Q_OBJECT
public:
    // `server` may be null (no client messaging; on Windows always null: the clients' window
    // messages come to this window itself). `link` is the station's camera link; it outlives the
    // window.
    CKestrelDlg(Notifier& notifier, StationServer* server, CameraLink& link);
    ~CKestrelDlg() override;

    // The start-up; false when the process is to end (it then exits before this returns).
    // `switchedOn` is the camera when main switched it on before building the window.
    bool Initialize(std::unique_ptr<CameraSwitchOn> switchedOn = nullptr);
    // The station's run: until the close sequence ends the dialog. (QDialog::exec would also end
    // when a client hides the window.)
    void Run();

    MainWindow& Logic() { return *m_Logic; }
    StationContext& Context() { return m_Logic->Context(); }
    WidgetControls& Controls() { return *m_Controls; }
    CDisplayWindow* Display() const { return m_Display; }
    CMyPropSheet& Sheet() { return *m_Sheet; }
    // The framing assistant, from a successful start-up on (null before).
    FramingAssistant* Framing() const { return m_Framing.get(); }
    // The capture sequence, from a successful start-up on (null before).
    CaptureSequence* Capture() const { return m_pCapture; }
    // Every aiming key, button and click on the picture calls this first: "Frame" and the
    // countdown of "Capture when framed" stop at once.
    void OnAimingAction();
    // "&CAPTURE" (and Enter, which presses it) call this first: nothing moves during the capture.
    void OnCaptureStarted();
    // Shows the framing assistant's line under the picture (now; each preview tick does too).
    void ShowFramingHint();

    // Hooks for tests: replace ending the process or the password prompt.
    std::function<void(int code)> exitHook;
    std::function<bool(std::string* entered)> passwordHook;
    // Where the framing assistant finds its detector (tests; set before Initialize).
    FramingAssistantOptions framingOptions;

    // MainWindowHost
    WindowRect OuterRect() const override;
    void MoveWindowTo(int left, int top) override;
    void LayOutAroundPicture(int width, int height) override;
    void ShowWindow(bool visible) override;
    void SetTopmost() override;
    void InvalidateWindow() override;
    void AddAboutItem(const std::string& text) override;
    void GetScreenSize(int* width, int* height) const override;
    WindowRect ScreenRect() const override;
    void SetTimer(int periodMs) override;
    void KillTimer() override;
    void CreatePreviewChild(const uint8_t* liveFrame) override;
    void TakePreviewFrame(const uint8_t* liveFrame) override;
    void InvalidatePreview() override;
    bool RunPasswordDialog(const std::function<bool(const std::string&)>& matches) override;
    bool SheetIsOpen() const override;
    void OpenSheet(bool withAutoPositionPage) override;
    WindowRect SheetRect() const override;
    void MoveSheetTo(int left, int top) override;
    void RaiseSheet() override;
    void SendToClient(WindowHandle client, uint32_t message) override;
    bool DeferSave() override;
    void ShowStatus(const std::string& text) override;
    void EndDialog() override;
    void ExitProcess(int code) override;

public slots:
    void accept() override;  // Enter with no default button: OnOK does nothing
    void reject() override;  // Esc: the operator's close
    // The close sequence without a question (termination signals).
    void CloseNow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
#ifdef _WIN32
    // The clients' window messages, WM_CLOSE from a newly started station, and the session's end
    // (client_wiring_windows.cpp).
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    // What the .ui cannot say: the button images, the column's controls keeping their places
    // while hidden, room for both brightness captions, the status line's height.
    void ArrangeWidgets();
    // The window's size. The content (the picture at 1:1, "&CAPTURE", the column of controls) lies
    // in a scroll area; the framing hint and the status line stay under it. Where the whole
    // window fits the available part of its screen, it is exactly that size and fixed, and the
    // scroll area shows all of the content. Where it does not, it takes what the screen has, the
    // content scrolls, and the operator may resize it up to the whole.
    void FitToScreen();
    // Fits the window again where the window system's frame around it is not the one it was
    // fitted with: it tells the frame only once the window is on the screen.
    void FitToFrame();
    void WireSignals();
    // The client protocol: the server's requests to the logic (client_wiring.cpp); on Windows
    // the watch on the registered client's window (client_wiring_windows.cpp).
    void WireClients();
    void ShowAbout();
#ifdef _WIN32
    // One client request (or a newly started station's close) from a window message: handled
    // now, or queued while the start-up, another request or a send to the client is in progress
    // (a request never runs inside another), and handled from the event loop afterwards.
    int32_t OnClientMessage(uint32_t message, WindowHandle client);
    void DrainClientMessages();
    struct QueuedClientMessage {
        uint32_t message;
        WindowHandle client;
    };
    std::deque<QueuedClientMessage> m_QueuedClientMessages;
    bool m_DrainScheduled = false;
    int m_ClientCallDepth = 0;  // requests being handled and sends to the client waiting
    QTimer m_ClientWatch;       // looks for the registered client's window while there is one
#endif

    std::unique_ptr<Ui::CKestrelDlg> m_Ui;
    Notifier& m_Notifier;
    StationServer* m_Server;
    std::unique_ptr<WidgetControls> m_Controls;
    std::unique_ptr<MainWindow> m_Logic;
    std::unique_ptr<CMyPropSheet> m_Sheet;
    std::unique_ptr<StatusLine> m_StatusLine;
    // Uses the logic's context: declared after it, so it goes first.
    std::unique_ptr<FramingAssistant> m_Framing;
    CaptureSequence* m_pCapture = nullptr;                 // owned by the main window's logic
    PreviewTimer m_Timer{[this] { m_Logic->OnTimer(); }};  // the preview pump
    QTimer m_SaveTimer;                                    // the deferred save of hide messages
    CDisplayWindow* m_Display = nullptr;
    std::vector<uint32_t> m_CropPixels;  // the preview's upright crop (CDisplayWindow)
    std::string m_AboutText;
    // The framing hint: the line asked for this tick, and the line and room the label shows.
    std::string m_HintLine;
    std::string m_ShownHintLine;
    int m_ShownHintRoom = 0;
    bool m_HintShown = false;
    bool m_ScreenWatched = false;  // a move to another screen fits the window to that one
    QSize m_FittedFrame;           // the frame's width and height the window was fitted with
    bool m_Ended = false;
    // The start-up runs (its waits paint the window); a close asked meanwhile waits for its end.
    bool m_StartingUp = false;
    bool m_CloseAskedInStartUp = false;
};
