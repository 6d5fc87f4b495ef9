// The main window's handler logic: start-up, layout around the crop rectangle, the live preview
// pump, the settings sheet gate, the client protocol and the close sequence. It owns the
// station's parts (settings, window state, camera status, aiming keys), works on the camera link
// it is given, and reaches the window only through DialogControls (controls by name), Notifier
// (message boxes, beeps) and MainWindowHost (window-level services), so it runs in tests without
// any widget. The Qt main window
// (station_ui/kestrel_dlg.h) implements the three interfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera_control/bring_up.h"
#include "platform/dialog_controls.h"
#include "platform/imaging_bitmap.h"
#include "station/station_constants.h"
#include "station/station_context.h"
#include "station/station_settings.h"
#include "station/station_window.h"

// The preview child's frame: the live frame once the child shows it (null before). The header
// describes its pixels (24-bit, FRAME_WIDTH x FRAME_HEIGHT, bottom-up) for whoever hands them
// on; the painter takes the frame constants.
struct DisplayWindowState {
    BitmapInfoHeader m_BitmapInfo;
    uint8_t* m_pFrameBits = nullptr;
};

class MainWindow : public StationWindow {
public:
    // `link` is the station's camera link; it outlives the window.
    MainWindow(DialogControls& controls, Notifier& notifier, MainWindowHost& host,
               CameraLink& link);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    StationContext& Context() override { return m_Context; }
    MainWindowHost& Host() { return m_Host; }
    ClientChannel& Client() override { return m_Host; }
    StatusReport& Status() override { return m_Host; }
    RunEnd& End() override { return m_Host; }
    CameraLink& Link() { return m_Context.link; }
    const DisplayWindowState& Display() const { return m_Display; }

    // Takes `extension` for the window's lifetime; extensions are destroyed last to first.
    void AttachExtension(std::unique_ptr<MainWindowExtension> extension);

    // Start-up (the dialog's initialisation). Returns false when the process is to end (the host
    // has been told to exit with code 1 or 2).
    bool OnInitDialog();
    // The camera switched on early (before the window was built); the start-up's bring-up goes on
    // from there instead of switching it on itself.
    void UseCameraSwitchedOn(std::unique_ptr<CameraSwitchOn> on) { m_SwitchedOn = std::move(on); }
    void LayoutForCrop() override;

    // The close sequence: zoom read, camera closed, settings saved, client told, dialog ended.
    // It runs once; a second request finds the station closed.
    void OnClose() override;
    // The operator's close, Esc or the close box: the close sequence, so leaving by the keyboard
    // never loses the settings. While a still is under review the operator is asked first, and
    // the default answer keeps the station and the still.
    void OnCloseRequest();
    void OnCancel() { OnCloseRequest(); }
    void OnOK() {}

    // The client protocol; each returns the message's result. `from` is the connection that
    // sent the message.
    int32_t OnClientRegister(WindowHandle client);
    int32_t OnClientHide(WindowHandle from);
    int32_t OnClientShow();
    // A client's connection ended. When it is the one whose hide is in force, the station shows
    // itself again: a badge application that hid it and then exited (or crashed) must not
    // leave it running unseen.
    void OnClientGone(WindowHandle client);
    // The save that hide messages asked for: one for any number of them, with the last state.
    void OnDeferredSave();
    // The close sequence's save without the close (the session is about to end, which may still
    // be called off): the zoom position read and the settings saved. Nothing once closed.
    void SaveNow();

    // The preview pump and its switches. A run of failed frame reads means the camera has gone:
    // the link is closed, the preview keeps the last picture with the camera's absence shown on
    // it, and each later tick (at a slower rate) tries to open the camera and bring it up again.
    void OnTimer();
    int StartPreview() override;
    int StopPreview() override;
    ::Status ReadCaptureFrame() override;

    // "&Adjust": the password gate, then the settings sheet.
    void OnAdjust();
    // Puts the sheet beside the main window, both wholly on the main window's screen.
    void PlaceSheet();
    // What a Cancel of the settings sheet goes back to: the settings as the sheet opened, and the
    // aperture code the camera had then.
    struct SheetOpening {
        StationSettings settings;
        int apertureCode = 0;
    };
    // The sheet closed. By OK (`kept`) its settings stay as its pages left them, and none is
    // returned. By Cancel, Esc or its close box every setting its pages set goes back to what it
    // was when the sheet opened, and the window is laid out again when the crop changed; what the
    // sheet opened with is returned, for the sheet to send the camera back the live values its
    // pages changed (it knows how they send them). None either when the sheet was not opened here.
    std::optional<SheetOpening> OnSheetClosed(bool kept);

private:
    void ReadZoomAndSave();
    // A client's message: stills go to the clipboard, also after a Cancel of the sheet open now.
    void OutputToClipboard();
    // Preview and window back after a client's hide.
    void ShowAfterHide();
    // Opens the camera, programs it and detects its model: 0 when it is up, 1 when it cannot be
    // opened, 2 when no supported model answers. `layout` lays the window out on the way, as
    // start-up does.
    int BringUpCamera(bool layout);
    void CameraGone();
    void TryReconnect();
    // The end of every preview tick: the tick's frame goes to those who take it, then the
    // preview shows it.
    void ShowPreviewTick();
    // The window's position is saved only as the operator left it: a position the station chose
    // itself (to keep the window on the screen, to make room for the sheet) is not. Each move of
    // the station is bracketed: before it, a window that is not where the station last put it
    // was moved by the operator; after it, the station notes where the window is.
    void NoteOperatorPosition();
    void NoteStationPosition();
    bool SaveWithPosition();

    int m_FailedReads = 0;                         // consecutive failed preview reads
    std::unique_ptr<CameraSwitchOn> m_SwitchedOn;  // taken by the next bring-up
    bool m_FirstFrameRead = false;                 // the timing trace's mark of the first whole frame is made
    bool m_SavePending = false;                    // a hide asked for a save that has not run yet
    int m_OperatorLeft = 0;                        // the window's outer top-left as the operator left it
    int m_OperatorTop = 0;
    int m_StationLeft = 0;  // where the station last put the window
    int m_StationTop = 0;
    bool m_StationPlaced = false;
    bool m_Closed = false;                       // the close sequence has run
    WindowHandle m_hHiddenBy = nullptr;          // the client whose hide is in force, while it is
    std::optional<SheetOpening> m_SheetOpening;  // while the sheet is open

    // The parts of the station the window owns for the run, handed to its handlers through
    // m_Context (the capture sequence owns the still).
    StationSettings m_Settings;
    WindowState m_Window;
    CameraStatus m_Status;
    AimingState m_Aiming;

    DialogControls& m_Controls;
    Notifier& m_Notifier;
    MainWindowHost& m_Host;
    StationContext m_Context;
    DisplayWindowState m_Display;
    // The station's two frames, each FRAME_BYTES of a 640 x 480 24-bit bottom-up picture, owned
    // here: the live frame, which the link writes each preview tick, the preview child shows and
    // the framing assistant takes from here; and the capture frame a still is read into. Made
    // with the window, their pages touched then rather than on the first preview ticks, where a
    // page's first touch would delay the first live picture; a frame that cannot be made stays
    // empty and its pointer null.
    std::vector<uint8_t> m_LiveFrame;
    std::vector<uint8_t> m_CaptureFrame;
    std::vector<std::unique_ptr<MainWindowExtension>> m_Extensions;
};

// Consecutive failed preview reads after which the camera counts as gone, and how often the
// station then looks for it again (the bring-up blocks the window for about half a second when
// it finds a camera; looking for an absent one costs nothing).
constexpr int CAMERA_LOST_READS = 5;
// The preview's timer: the period of the live ticks (from the end of one tick to the next), and
// the delay of the start-up's first two ticks (the preview child made, the first frame read).
constexpr int PREVIEW_TICK_MS = 25;
constexpr int PREVIEW_FIRST_TICKS_MS = 0;
constexpr int CAMERA_RECONNECT_MS = 1000;

// The status line when a badge application registers (the output switches to the clipboard).
constexpr const char* CLIENT_REGISTERED_STATUS = "A badge application registered: stills now go to the clipboard.";

// Text of the About entry of the window menu; the About box shows the version.
std::string AboutMenuText();

// Over the picture from the start until the camera's first frame arrives.
constexpr const char* CAMERA_STARTING_TEXT = "Starting the camera...";

// No camera could be opened at start-up (none there, or held by another program).
constexpr const char* CAMERA_NOT_OPENED_TEXT =
    "Failure to start device: no camera could be opened.\nCheck that the camera is connected and not in use "
    "by another program, then start the station again.";

// The question before the operator closes the station on a still under review, and its answers.
constexpr const char* CLOSE_IN_REVIEW_TEXT =
    "The still under review has not been saved.\nClose the station and discard the still?";
constexpr const char* CLOSE_IN_REVIEW_YES = "Discard and Close";
constexpr const char* CLOSE_IN_REVIEW_NO = "Keep Reviewing";
