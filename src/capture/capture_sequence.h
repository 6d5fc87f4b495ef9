// The capture sequence: from "&CAPTURE" through the camera's preparation, one frame, the still's
// processing, its review or delivery, back to live video. Runs on the user-interface thread and
// every wait blocks it; widgets are reached by control name, window services through the hosts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "capture/still_output.h"
#include "station/station_window.h"

// What the sequence needs of the window system besides the main window's own services.
class CaptureHost : public StillOutputHost {
public:
    // Opens the clipboard for the main window; false when it cannot be opened.
    virtual bool OpenClipboard() = 0;
    // Draws the still at the preview's top-left corner, (0, 0) to its width and height, as a
    // plain copy; it stays there while the preview is stopped. ClearStill takes it away.
    virtual void ShowStill(const ImageBitmap& still) = 0;
    virtual void ClearStill() = 0;
    // Invalidates, erases and repaints the whole main window at once.
    virtual void RedrawWindow() = 0;
    // The busy (wait) cursor over the station's windows, on or off.
    virtual void SetBusyCursor(bool busy) = 0;
};

class CaptureSequence : public MainWindowExtension {
public:
    CaptureSequence(StationWindow& window, CaptureHost& host);
    // Releases a still that is still held (a review left open when the station ends).
    ~CaptureSequence() override;
    CaptureSequence(const CaptureSequence&) = delete;
    CaptureSequence& operator=(const CaptureSequence&) = delete;

    // "&CAPTURE" (IDC_CAPTURE). Ignored during a review and while another capture step runs.
    void OnCapture();
    // The still step of OnCapture: process, prepare the review or deliver. Non-negative is
    // success.
    int CaptureStill();
    // Shows "Save" and "Don't Save" in place of "&CAPTURE" (the window lays them out side by side
    // under the still) and disables the flash radios.
    void ShowSaveChoice();
    // "Save" (IDC_SAVE) and "Don't Save" (IDC_DONT_SAVE); both end a review and are ignored outside one.
    void OnSaveStill();
    void OnDiscardStill();
    // show 1: live controls shown, review panel hidden; show 0: the reverse, the panel (which the
    // window lays out right of the still) enabled unless the colour correction is locked.
    void ShowLiveControls(int show);
    // Returns the camera to its live settings (flash disarmed and live colours when the still
    // was taken with flash).
    void RestoreAfterCapture();
    // Any vertical scroll of the main window; `sliderId` is the control it came from (the red or
    // the blue slider). Ignored outside a review.
    void OnCorrectionSlider(ControlName sliderId);
    // The red or blue value box was typed into: a whole number in -50..50 becomes
    // the offset at once, as if the slider had been moved there (slider and still follow).
    // Anything else waits for OnCorrectionEditDone. Ignored outside a review and while the colour
    // correction is locked.
    void OnCorrectionEdited(ControlName editId);
    // The typing in a value box ended (Enter, or the focus left it): the box shows the offset in
    // force again, so it never keeps a value that was not applied.
    void OnCorrectionEditDone(ControlName editId);
    // "Default": the offsets in use back to 0.
    void OnCorrectionDefault();
    // The "Preview Capture" radios (IDC_PREVIEW_NO, IDC_PREVIEW_YES).
    void OnPreviewCaptureChoice();
    // Corrects the still from its uncorrected copy and, in a review, paints it.
    void ApplyStillCorrection();

    // True from the still's review until "Save" or "Don't Save".
    bool InReview() const;
    // True when the last still reached its place (file written completely or clipboard set).
    bool StillDelivered() const { return m_Delivered; }
    // The still under review (or the last one processed), for diagnostics and tests.
    const StillState& Still() const { return m_Still; }
    const StillContext& StillWork() const { return m_StillContext; }

    // Delivers every still to `fileName` as `captureType` (1 JPG, 2 BMP) instead of following
    // the output settings (the headless capture command).
    void SetOutputFile(const std::string& fileName, int captureType);
    // What a failed capture does after "Failure in Capture" has been shown. By default the main
    // window's close sequence, then the process ends with exit code 1.
    std::function<void()> onCaptureFailed;

    // The message box text of a failed capture.
    static constexpr const char* FAILURE_TEXT = "Failure in Capture";
    // Told once per run at the first still with flash on a camera without a flash.
    static constexpr const char* NO_FLASH_TEXT = "This camera has no flash";

private:
    class BusyScope;
    class IdleCursorScope;
    class CursorFreeNotifier;
    class CursorFreeOutputHost;

    // Reads the still's frame: a frame that is not whole is replaced by the next one, a few times
    // at most (with flash the flash is armed again for it). False when no whole frame came.
    bool ReadStillFrame();
    // Delivers the still; true when it reached its place (file written, clipboard set).
    bool Output();
    // Tells a registered client that the still is ready; true when there was one to tell.
    bool SendStillReady();
    // The status line after a delivery: where the still went and whether the client was told.
    void ShowDeliveryStatus(bool delivered, bool told);
    void EndReview(bool save);
    // Asks the operator for the still's name when the settings want one, before anything of
    // the review is undone. False when the operator cancelled.
    bool NameStill();
    void FailCapture();

    StationWindow& m_Window;
    StationContext& m_Context;
    StillState m_Still;  // the still from its processing to its delivery or discard
    StillContext m_StillContext;
    DialogControls& m_Controls;
    CaptureHost& m_Host;
    std::string m_OutputFile;
    int m_OutputType = 0;
    int m_BusyDepth = 0;
    bool m_Running = false;  // a capture, save or discard is under way (modal dialogs nest)
    bool m_Delivered = false;
    std::string m_DeliveredTo;  // the last delivered still's file, "" for the clipboard
    std::optional<std::string> m_ChosenName;  // named at the end of a review, for its delivery
};
