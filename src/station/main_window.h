// The main window's handler logic: start-up, layout around the crop rectangle, the live preview
// pump, the settings sheet gate, the client protocol and the close sequence. It works on the
// station state and reaches the window only through DialogControls (controls by id), Notifier
// (message boxes, beeps) and MainWindowHost (window-level services), so it runs in tests
// without any widget. The Qt main window (ui/kestrel_dlg.h) implements the three interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dialog_controls.h"
#include "platform/imaging_bitmap.h"
#include "station/station_context.h"
#include "station/station_state.h"

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the logic needs of the window system. All coordinates are screen pixels for windows.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;

    // The main window.
    virtual WindowRect OuterRect() const = 0;
    virtual void MoveWindowTo(int left, int top) = 0;       // outer top-left, size kept
    virtual void SetOuterSize(int width, int height) = 0;   // outer size, position kept
    virtual void ShowWindow(bool visible) = 0;
    virtual void SetTopmost() = 0;
    virtual void InvalidateWindow() = 0;
    virtual void AddAboutItem(const std::string& text) = 0;  // the About entry of the window menu
    virtual void GetScreenSize(int* width, int* height) const = 0;

    // Timer 1, the preview pump: one-shot arming, killed and re-armed by every tick.
    virtual void SetTimer(int periodMs) = 0;
    virtual void KillTimer() = 0;

    // The preview child (control 76, 640 x 480 at the client origin) with its frame bitmap, and
    // the main window's own frame bitmap. Each returns the 921600-byte pixel buffer of a 640 x 480
    // 24-bit bottom-up bitmap, or null when it cannot be made.
    virtual uint8_t* CreatePreviewChild() = 0;
    virtual uint8_t* CreateCaptureBitmap() = 0;
    virtual void InvalidatePreview() = 0;

    // The password dialog: true with the entry when the operator pressed OK, false when the
    // dialog was cancelled (Esc or close box).
    virtual bool RunPasswordDialog(std::string* entered) = 0;
    // The settings sheet: its window exists; build it with its pages (the Auto Position page
    // too when asked) and show it; its outer rectangle; move it and make it topmost; raise it.
    virtual bool SheetIsOpen() const = 0;
    virtual void OpenSheet(bool withAutoPositionPage) = 0;
    virtual WindowRect SheetRect() const = 0;
    virtual void MoveSheetTo(int left, int top) = 0;
    virtual void RaiseSheet() = 0;

    // The registered client: a message sent and answered (or timed out).
    virtual void SendToClient(WindowHandle client, uint32_t message) = 0;
    // Asks for MainWindow::OnDeferredSave to run once from the event loop, soon but not at once,
    // however often this is called before it runs. False when the host cannot defer (the logic
    // then saves at once).
    virtual bool DeferSave() { return false; }

    // The end of the run: the modal dialog ends normally, or the process ends at once.
    virtual void EndDialog() = 0;
    virtual void ExitProcess(int code) = 0;
};

// The preview child's frame bitmap.
struct DisplayWindowState {
    BitmapInfoHeader m_BitmapInfo;
    uint8_t* m_pFrameBits = nullptr;
};

// A part of the station that plugs into the main window and holds memory of the station state
// (the capture sequence with its still). The window owns it and destroys it before the state.
class MainWindowExtension {
public:
    virtual ~MainWindowExtension() = default;
};

class MainWindow {
public:
    MainWindow(StationState& state, DialogControls& controls, Notifier& notifier, MainWindowHost& host);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    StationContext& Context() { return m_Context; }
    StationState& State() { return m_State; }
    MainWindowHost& Host() { return m_Host; }
    const DisplayWindowState& Display() const { return m_Display; }

    // Takes `extension` for the window's lifetime; extensions are destroyed last to first.
    void AttachExtension(std::unique_ptr<MainWindowExtension> extension);

    // Start-up (the dialog's initialisation). Returns false when the process is to end (the host
    // has been told to exit with code 1 or 2).
    bool OnInitDialog();
    void LayoutForCrop();

    // The close sequence: zoom read, camera closed, settings saved, client told, dialog ended.
    // Esc runs it too, so leaving by the keyboard never loses the settings.
    void OnClose();
    void OnCancel() { OnClose(); }
    void OnOK() {}

    // The client protocol; each returns the message's result.
    int32_t OnClientRegister(WindowHandle client);
    int32_t OnClientHide();
    int32_t OnClientShow();
    // A registered client's connection ended.
    void OnClientGone(WindowHandle client);
    // The save that hide messages asked for: one for any number of them, with the last state.
    void OnDeferredSave();

    // The preview pump and its switches. A run of failed frame reads means the camera has gone:
    // the link is closed, the preview keeps the last picture with the camera's absence shown on
    // it, and each later tick (at a slower rate) tries to open the camera and bring it up again.
    void OnTimer();
    int StartPreview();
    int StopPreview();
    int ReadCaptureFrame();

    // "&Adjust": the password gate, then the settings sheet.
    void OnAdjust();
    void PlaceSheet();
    // The password dialog's OK: sets m_PasswordOk from the entry.
    void CheckPassword(const std::string& entered);

private:
    void ReadZoomAndSave();
    // Opens the camera, programs it and detects its model: 0 when it is up, 1 when it cannot be
    // opened, 2 when no supported model answers. `layout` lays the window out on the way, as
    // start-up does.
    int BringUpCamera(bool layout);
    void CameraGone();
    void TryReconnect();

    int m_FailedReads = 0;       // consecutive failed preview reads

    bool m_SavePending = false;  // a hide asked for a save that has not run yet

    StationState& m_State;
    DialogControls& m_Controls;
    Notifier& m_Notifier;
    MainWindowHost& m_Host;
    StationContext m_Context;
    DisplayWindowState m_Display;
    std::vector<std::unique_ptr<MainWindowExtension>> m_Extensions;
};

// Consecutive failed preview reads after which the camera counts as gone, and how often the
// station then looks for it again (the bring-up blocks the window for about half a second when
// it finds a camera; looking for an absent one costs nothing).
constexpr int CAMERA_LOST_READS = 5;
constexpr int CAMERA_RECONNECT_MS = 1000;

// The frame geometry of the station.
constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT * 3;

// The window messages of the client protocol that the logic sends.
constexpr uint32_t MSG_STILL_READY = 0x52C;
constexpr uint32_t MSG_STATION_CLOSED = 0x52D;

// The caption of message boxes that have no caption of their own: the executable's name, as no
// title string is defined.
constexpr const char* APPLICATION_NAME = "orbel-vistrel";

// Text of the About entry (string 101) and the About box's lines (dialog 100).
constexpr const char* ABOUT_MENU_TEXT = "&Orbel Vistrel Tandor 2.005";
