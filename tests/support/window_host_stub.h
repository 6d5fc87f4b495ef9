// Window services that do nothing: a 1280 x 1024 screen, no preview bitmap, no sheet, the password
// dialog cancelled. A test's host overrides only the services it records or answers.
#pragma once

#include <cstdint>
#include <string>

#include "station/station_window.h"

class WindowHostStub : public MainWindowHost {
public:
    WindowRect OuterRect() const override { return {}; }
    void MoveWindowTo(int, int) override {}
    void LayOutAroundPicture(int, int) override {}
    void ShowWindow(bool) override {}
    void SetTopmost() override {}
    void InvalidateWindow() override {}
    void AddAboutItem(const std::string&) override {}
    void GetScreenSize(int* width, int* height) const override { *width = 1280, *height = 1024; }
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
    void ExitProcess(int) override {}
};
