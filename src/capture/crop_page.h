// The "Crop" page without widgets: four fixed crops and a custom size from the
// middle of the frame (the main window laid out again at once), the camera type, the rotation.
// The Qt page (ui/crop_page_widget.h) forwards its events here.
#pragma once

#include <functional>
#include <string>

#include "platform/dialog_controls.h"
#include "station/station_window.h"

// Control names of the page (CPropPageCrop.ui).
constexpr ControlName IDC_CROP_NONE{"noCroppingRadio"};
constexpr ControlName IDC_CROP_4_5{"crop45Radio"};
constexpr ControlName IDC_CROP_3_4{"crop34Radio"};
constexpr ControlName IDC_CROP_2_3{"crop23Radio"};
constexpr ControlName IDC_CROP_CUSTOM{"customRadio"};
constexpr ControlName IDC_CROP_HEIGHT{"heightEdit"};  // "Vertical"
constexpr ControlName IDC_CROP_WIDTH{"widthEdit"};    // "Horizonal"
constexpr ControlName IDC_CROP_RESIZE{"resizeButton"};
constexpr ControlName IDC_CAMERA_TYPE{"cameraTypeEdit"};  // read-only
constexpr ControlName IDC_ROTATION_0{"rotation0Radio"};
constexpr ControlName IDC_ROTATION_90{"rotation90Radio"};
constexpr ControlName IDC_ROTATION_270{"rotation270Radio"};
// The crop choices 0..4.
constexpr ControlName CROP_CHOICE_RADIOS[] = {IDC_CROP_NONE, IDC_CROP_4_5, IDC_CROP_3_4, IDC_CROP_2_3, IDC_CROP_CUSTOM};
// The rotations 0..2, always disabled.
constexpr ControlName ROTATION_RADIOS[] = {IDC_ROTATION_0, IDC_ROTATION_90, IDC_ROTATION_270};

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
    // `layout` lays the main window out around a new crop; `setEditsReadOnly` makes the width
    // and height edits read-only or writable.
    CropPage(StationSettings& settings, CameraStatus& status, CropLayout& layout, DialogControls& controls,
             Notifier& notifier, std::function<void(bool readOnly)> setEditsReadOnly);

    // Fields, as bound to the controls.
    CropLayout* m_pLayout;
    std::string m_strWidth;       // edit IDC_CROP_WIDTH
    std::string m_strHeight;      // edit IDC_CROP_HEIGHT
    int m_nCropChoice = -1;       // radio group CROP_CHOICE_RADIOS
    std::string m_strCameraType;  // edit IDC_CAMERA_TYPE
    int m_nRotation = -1;         // radio group ROTATION_RADIOS

    bool OnInitDialog();
    // The first four of CROP_CHOICE_RADIOS: choice 0..3.
    void ChooseFixedCrop(int choice);
    // IDC_CROP_CUSTOM "Custom": the edits become writable; the crop changes only with "Resize".
    void OnCustom();
    // IDC_CROP_RESIZE "Resize" and the end of every fixed choice: the crop from the edits, the window laid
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
