// The "Crop" page (dialog 189) without widgets: four fixed crops and a custom size from the
// middle of the frame (the main window laid out again at once), the camera type, the rotation.
// The Qt page (ui/crop_page_widget.h) forwards its events here.
#pragma once

#include <functional>
#include <string>

#include "platform/dialog_controls.h"
#include "station/station_window.h"

// Control ids of dialog 189.
constexpr int IDC_CROP_NONE = 1103;  // radio group 1103..1107: the crop choices 0..4
constexpr int IDC_CROP_4_5 = 1104;
constexpr int IDC_CROP_3_4 = 1105;
constexpr int IDC_CROP_2_3 = 1106;
constexpr int IDC_CROP_CUSTOM = 1107;
constexpr int IDC_CROP_HEIGHT = 1108;  // "Vertical"
constexpr int IDC_CROP_WIDTH = 1109;   // "Horizonal"
constexpr int IDC_CROP_RESIZE = 1110;
constexpr int IDC_CAMERA_TYPE = 1131;  // read-only
constexpr int IDC_ROTATION_0 = 1193;   // radio group 1193..1195, always disabled
constexpr int IDC_ROTATION_90 = 1194;
constexpr int IDC_ROTATION_270 = 1195;

constexpr int CROP_CUSTOM = 4;

// The fixed crops by choice 0..3, as the page shows them.
struct FixedCrop {
    const char* width;
    const char* height;
};
constexpr FixedCrop FIXED_CROPS[4] = {{"624", "468"}, {"376", "468"}, {"356", "475"}, {"312", "468"}};

// Shown when "Resize" is asked for a size the frame cannot hold (wider than 640 included); the
// crop stays as it was.
constexpr const char* CROP_REFUSED_TEXT = "Please enter a width from 100 to 640 and a height from 1 to 480.";

// The integer at the start of `text` as the C library reads one: leading blanks, an optional
// sign, decimal digits; 0 without digits; saturated at the ends of int.
int LeadingInteger(const std::string& text);

class CropPage {
public:
    // `setEditsReadOnly` makes the width and height edits read-only or writable.
    CropPage(StationWindow& mainWindow, DialogControls& controls, Notifier& notifier,
             std::function<void(bool readOnly)> setEditsReadOnly);

    // Fields, as bound to the controls.
    StationWindow* m_pMainDlg;
    std::string m_strWidth;       // edit 1109
    std::string m_strHeight;      // edit 1108
    int m_nCropChoice = -1;       // radio group 1103
    std::string m_strCameraType;  // edit 1131
    int m_nRotation = -1;         // radio group 1193

    bool OnInitDialog();
    // 1103..1106: choice 0..3.
    void ChooseFixedCrop(int choice);
    // 1107 "Custom": the edits become writable; the crop changes only with "Resize".
    void OnCustom();
    // 1110 "Resize" and the end of every fixed choice: the crop from the edits, the window laid
    // out around it. False (nothing changed, the operator told) for a size outside the frame.
    // Either way the edits then show the size in force.
    bool ApplyCrop();

    void DoDataExchange(DataDirection direction);
    bool EditsReadOnly() const { return m_EditsReadOnly; }

private:
    void SetEditsReadOnly(bool readOnly);

    StationSettings& m_Settings;
    CameraStatus& m_Status;
    DialogControls& m_Controls;
    Notifier& m_Notifier;
    std::function<void(bool)> m_SetEditsReadOnly;
    bool m_EditsReadOnly = false;
};
