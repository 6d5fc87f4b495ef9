// The main window's logic without a window, for the headless capture command: controls are
// plain values kept by name, message boxes go to standard error, the window services only hold
// the frame bitmaps. Bring-up, capture and processing stay the station's own code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "capture/capture_sequence.h"
#include "main_window/main_window.h"
#include "platform/dialog_controls.h"

// Controls nobody sees: each keeps what it was given, so the data exchange reads back what the
// logic wrote.
class MemoryControls : public DialogControls {
public:
    void Show(ControlName name, bool visible) override { m_Controls[name.String()].visible = visible; }
    bool IsVisible(ControlName name) const override { return Find(name).visible; }
    void Enable(ControlName name, bool enabled) override { m_Controls[name.String()].enabled = enabled; }
    bool IsEnabled(ControlName name) const override { return Find(name).enabled; }
    void Move(ControlName, int, int) override {}
    void MoveResize(ControlName, int, int, int, int) override {}
    void Raise(ControlName) override {}
    void SetText(ControlName name, const std::string& text) override { m_Controls[name.String()].text = text; }
    std::string Text(ControlName name) const override { return Find(name).text; }
    void SetCheck(ControlName name, bool checked) override { m_Controls[name.String()].checked = checked; }
    bool IsChecked(ControlName name) const override { return Find(name).checked; }
    void SetRange(ControlName, int, int) override {}
    void SetPosition(ControlName name, int position) override { m_Controls[name.String()].position = position; }
    int Position(ControlName name) const override { return Find(name).position; }
    void SetFocus(ControlName) override {}

private:
    struct Control {
        bool visible = true;
        bool enabled = true;
        bool checked = false;
        int position = 0;
        std::string text;
    };
    const Control& Find(ControlName name) const;
    std::map<std::string, Control, std::less<>> m_Controls;
};

// Message boxes as "caption: text" lines on standard error; they count as answered at once.
class StderrNotifier : public Notifier {
public:
    void MessageBox(const std::string& text, const std::string& caption) override;
    void Beep(int, int) override {}
    int messages = 0;  // message boxes shown so far
};

// The window services of a station without a window.
class HeadlessHost : public MainWindowHost, public CaptureHost {
public:
    int exitCode = -1;  // set when the logic ends the process

    // MainWindowHost
    WindowRect OuterRect() const override { return {}; }
    void MoveWindowTo(int, int) override {}
    void LayOutAroundPicture(int, int) override {}
    void ShowWindow(bool) override {}
    void SetTopmost() override {}
    void InvalidateWindow() override {}
    void AddAboutItem(const std::string&) override {}
    void GetScreenSize(int* width, int* height) const override;
    void SetTimer(int) override {}
    void KillTimer() override {}
    void CreatePreviewChild(const uint8_t*) override {}
    void InvalidatePreview() override {}
    bool RunPasswordDialog(const std::function<bool(const std::string&)>&) override { return false; }
    bool SheetIsOpen() const override { return false; }
    void OpenSheet(bool) override {}
    WindowRect SheetRect() const override { return {}; }
    void MoveSheetTo(int, int) override {}
    void RaiseSheet() override {}
    void SendToClient(WindowHandle, uint32_t) override {}
    void EndDialog() override {}
    void ExitProcess(int code) override { exitCode = code; }

    // CaptureHost: files only, no clipboard and nothing on screen.
    bool OpenClipboard() override { return true; }
    void ShowStill(const ImageBitmap&) override {}
    void ClearStill() override {}
    void RedrawWindow() override {}
    void SetBusyCursor(bool) override {}
    bool AskFileName(const std::string&, int, std::string*) override { return false; }

private:
};
