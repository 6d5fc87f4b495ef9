// What the floors above station/ (camera control pages, capture, the settings pages)
// need of the main window and of the window system, as small interfaces: the main window's
// handler logic (main_window/) implements StationWindow, the Qt shell and the headless capture
// command implement MainWindowHost, which gathers the window system's interfaces. Each part takes
// only the interfaces it uses, so it depends on these, never on the main window.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>

#include "platform/result.h"
#include "station/station_context.h"
#include "station/station_settings.h"

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What the logic needs of the window system, in small interfaces by who uses them. All
// coordinates are screen pixels for windows.

// The main window's place, size and layout on the screen (the main window's logic; the Adjust
// page, which moves the main window to make room for the sheet).
class WindowFrame {
public:
    virtual ~WindowFrame() = default;

    virtual WindowRect OuterRect() const = 0;
    virtual void MoveWindowTo(int left, int top) = 0;  // outer top-left, size kept
    // Lays the window out around a picture `width` x `height` at the client origin: "&CAPTURE"
    // under it, the controls in a column on its right, the status line under both. The window
    // takes the size that holds them all, or, where that is more than its screen has room for,
    // that room, with the content scrolling in it; its position is kept.
    virtual void LayOutAroundPicture(int width, int height) = 0;
    virtual void ShowWindow(bool visible) = 0;
    virtual void SetTopmost() = 0;
    virtual void InvalidateWindow() = 0;
    virtual void AddAboutItem(const std::string& text) = 0;  // the About entry of the window menu
    virtual void GetScreenSize(int* width, int* height) const = 0;
    // The part of the screen the main window is on that windows may use (screen pixels, without
    // panels). By default the whole screen of GetScreenSize at the origin.
    virtual WindowRect ScreenRect() const
    {
        WindowRect r;
        GetScreenSize(&r.width, &r.height);
        return r;
    }
};

// Timer 1, the preview pump: one-shot arming, killed and re-armed by every tick.
class PreviewPump {
public:
    virtual ~PreviewPump() = default;

    virtual void SetTimer(int periodMs) = 0;
    virtual void KillTimer() = 0;
};

// The preview child (640 x 480 at the client origin) and what takes the live frame
// from the preview pump.
class PreviewSurfaces {
public:
    virtual ~PreviewSurfaces() = default;

    // Makes the preview child, showing `liveFrame`: the main window's live frame (FRAME_BYTES of a
    // 640 x 480 24-bit bottom-up picture, which the camera link writes each tick), owned by the
    // main window's logic and kept while the window lives; null when it could not be made.
    virtual void CreatePreviewChild(const uint8_t* liveFrame) = 0;
    // The preview tick's frame (null when the camera is gone or the preview is stopped) goes to
    // what takes it from there: the framing assistant, and through it "capture when framed".
    // Called once each tick, before the repaint.
    virtual void TakePreviewFrame(const uint8_t* /*liveFrame*/) {}
    // Repaints the preview child, and only that.
    virtual void InvalidatePreview() = 0;
};

// The password gate and the settings sheet.
class SettingsSheetHost {
public:
    virtual ~SettingsSheetHost() = default;

    // The password dialog: true once the operator entered a password that `matches` accepts (a
    // wrong one is said in the dialog, which stays open for another try), false when the dialog
    // was cancelled (Cancel, Esc or the close box).
    virtual bool RunPasswordDialog(const std::function<bool(const std::string&)>& matches) = 0;
    // The settings sheet: its window is shown; build it with its pages (the Auto Position page
    // too when asked) and size it, not shown yet; its outer rectangle (frame included); move it
    // and make it topmost; show it in front.
    virtual bool SheetIsOpen() const = 0;
    virtual void OpenSheet(bool withAutoPositionPage) = 0;
    virtual WindowRect SheetRect() const = 0;
    virtual void MoveSheetTo(int left, int top) = 0;
    virtual void RaiseSheet() = 0;
};

// The registered client and the save its hide messages ask for (the main window's client
// protocol; the capture sequence, which tells the client a still is ready).
class ClientChannel {
public:
    virtual ~ClientChannel() = default;

    // A message sent and answered (or timed out).
    virtual void SendToClient(WindowHandle client, uint32_t message) = 0;
    // Asks for MainWindow::OnDeferredSave to run once from the event loop, soon but not at once,
    // however often this is called before it runs. False when the host cannot defer (the logic
    // then saves at once).
    virtual bool DeferSave() { return false; }
};

// A line for the operator at the bottom of the main window, shown for a few seconds: where the
// last still went, a badge application that took the output over. A host without such a line
// ignores it.
class StatusReport {
public:
    virtual ~StatusReport() = default;

    virtual void ShowStatus(const std::string& text) { (void)text; }
};

// The end of the run: the modal dialog ends normally, or the process ends at once.
class RunEnd {
public:
    virtual ~RunEnd() = default;

    virtual void EndDialog() = 0;
    virtual void ExitProcess(int code) = 0;
};

// All of the window system's services, for the main window's logic. The Qt shell and the
// headless capture command implement it; the parts plugged into the window take only the small
// interfaces above that they use.
class MainWindowHost : public WindowFrame,
                       public PreviewPump,
                       public PreviewSurfaces,
                       public SettingsSheetHost,
                       public ClientChannel,
                       public StatusReport,
                       public RunEnd {};

// A part of the station that plugs into the main window and holds memory of the window's parts
// (the capture sequence with its still). The window owns it and destroys it before its parts.
class MainWindowExtension {
public:
    virtual ~MainWindowExtension() = default;
};

// The preview's switches and the one-frame read into the main window's frame bitmap.
class PreviewSwitches {
public:
    virtual ~PreviewSwitches() = default;

    virtual int StartPreview() = 0;
    virtual int StopPreview() = 0;
    // One frame into the capture bitmap: the link's outcome, or NotNow before the bitmap exists.
    virtual Status ReadCaptureFrame() = 0;
};

// Lays the main window out around the crop rectangle of the capture settings (the Crop page,
// after a new crop size; the crop itself is always centred in the frame).
class CropLayout {
public:
    virtual ~CropLayout() = default;

    virtual void LayoutForCrop() = 0;
};

// The main window's services that the capture sequence uses: the station's parts, the preview's
// switches, the close sequence, and the host's client channel, status line and end of the run.
class StationWindow : public PreviewSwitches, public CropLayout {
public:
    virtual StationContext& Context() = 0;
    virtual ClientChannel& Client() = 0;
    virtual StatusReport& Status() = 0;
    virtual RunEnd& End() = 0;

    // The close sequence: zoom read, camera closed, settings saved, client told, dialog ended.
    virtual void OnClose() = 0;
};
