// What the parts above the station's state (camera control pages, capture, the settings pages)
// need of the main window and of the window system, as interfaces: the main window's handler
// logic (main_window/) implements StationWindow, the Qt shell and the headless capture command
// implement MainWindowHost. So those parts depend on these interfaces, never on the main window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "station/station_context.h"
#include "station/station_settings.h"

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
    virtual void MoveWindowTo(int left, int top) = 0;  // outer top-left, size kept
    // Lays the window out around a picture `width` x `height` at the client origin: "&CAPTURE"
    // under it, the controls in a column on its right, the status line under both. The window
    // takes the size that holds them all; its position is kept.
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

    // Timer 1, the preview pump: one-shot arming, killed and re-armed by every tick.
    virtual void SetTimer(int periodMs) = 0;
    virtual void KillTimer() = 0;

    // The preview child (control 76, 640 x 480 at the client origin) with its frame bitmap, and
    // the main window's own frame bitmap. Each returns the 921600-byte pixel buffer of a 640 x 480
    // 24-bit bottom-up bitmap, or null when it cannot be made.
    virtual uint8_t* CreatePreviewChild() = 0;
    virtual uint8_t* CreateCaptureBitmap() = 0;
    // The preview tick's frame, read by the link into the preview child's buffer (or none when
    // the camera is gone or just back), goes to what takes it from there: the framing assistant,
    // and through it "capture when framed". Called once each tick, before the repaint.
    virtual void TakePreviewFrame() {}
    // Repaints the preview child, and only that.
    virtual void InvalidatePreview() = 0;

    // The password dialog: true with the entry when the operator pressed OK, false when the
    // dialog was cancelled (Esc or close box).
    virtual bool RunPasswordDialog(std::string* entered) = 0;
    // The settings sheet: its window is shown; build it with its pages (the Auto Position page
    // too when asked) and size it, not shown yet; its outer rectangle (frame included); move it
    // and make it topmost; show it in front.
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

    // A line for the operator at the bottom of the main window, shown for a few seconds: where
    // the last still went, a badge application that took the output over. A host without such a
    // line ignores it.
    virtual void ShowStatus(const std::string& text) { (void)text; }

    // The end of the run: the modal dialog ends normally, or the process ends at once.
    virtual void EndDialog() = 0;
    virtual void ExitProcess(int code) = 0;
};

// A part of the station that plugs into the main window and holds memory of the window's parts
// (the capture sequence with its still). The window owns it and destroys it before its parts.
class MainWindowExtension {
public:
    virtual ~MainWindowExtension() = default;
};

// The main window's services that the parts plugged into it use.
class StationWindow {
public:
    virtual ~StationWindow() = default;

    virtual StationContext& Context() = 0;
    virtual MainWindowHost& Host() = 0;

    // Lays the window out around the crop rectangle and centres the crop in the frame.
    virtual void LayoutForCrop() = 0;
    // The close sequence: zoom read, camera closed, settings saved, client told, dialog ended.
    virtual void OnClose() = 0;

    // The preview's switches and the one-frame read into the main window's frame bitmap.
    virtual int StartPreview() = 0;
    virtual int StopPreview() = 0;
    virtual int ReadCaptureFrame() = 0;
};
