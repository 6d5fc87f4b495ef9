// The "Capture Type" page without widgets: clipboard, JPG or BMP, the compression
// factor, fixed or per-still names and their folder (shown on the page), straight on the main
// window's settings.
// The Qt page (ui/capture_type_widget.h) forwards its events here.
#pragma once

#include <functional>
#include <string>

#include "platform/dialog_controls.h"
#include "station/station_window.h"

// Control names of the page (CCaptureType.ui).
constexpr ControlName IDC_CAPTURE_TYPE_CLIPBOARD{"clipboardRadio"};
constexpr ControlName IDC_CAPTURE_TYPE_JPG{"jpgRadio"};
constexpr ControlName IDC_CAPTURE_TYPE_BMP{"bmpRadio"};
constexpr ControlName IDC_COMPRESSION_FACTOR{"compressionEdit"};
constexpr ControlName IDC_FIXED_FILE_NAME_RADIO{"fixedFileNameRadio"};
constexpr ControlName IDC_USER_FILE_NAME_RADIO{"userFileNameRadio"};
constexpr ControlName IDC_FIXED_FILE_NAME{"fixedFileNameEdit"};  // read-only
constexpr ControlName IDC_SELECT_PATH{"selectPathButton"};
constexpr ControlName IDC_USER_FILE_FOLDER{"userFileFolderEdit"};  // read-only: the folder of "User File Name" stills
// The capture types: 0 clipboard, 1 JPG, 2 BMP.
constexpr ControlName CAPTURE_TYPE_RADIOS[] = {IDC_CAPTURE_TYPE_CLIPBOARD, IDC_CAPTURE_TYPE_JPG, IDC_CAPTURE_TYPE_BMP};
// The file name modes: 0 fixed, 1 user.
constexpr ControlName FILE_NAME_MODE_RADIOS[] = {IDC_FIXED_FILE_NAME_RADIO, IDC_USER_FILE_NAME_RADIO};

// Validation texts of the compression factor.
constexpr const char* NOT_AN_INTEGER_TEXT = "Please enter an integer.";
constexpr const char* FACTOR_RANGE_TEXT = "Please enter an integer between 0 and 255.";

// The factor kept while the page is closed.
constexpr int MIN_COMPRESSION_FACTOR = 4;
constexpr int MAX_COMPRESSION_FACTOR = 255;

// A whole number as the dialog framework reads one from an edit: blanks around an optional sign
// and at least one digit, nothing else. False (value untouched) otherwise, or beyond int.
bool ParseWholeNumber(const std::string& text, int* value);

class CaptureTypePage {
public:
    // The platform's folder dialog, starting in `folder`; true with the chosen folder when the
    // operator confirms.
    using AskFolder = std::function<bool(const std::string& folder, std::string* chosen)>;

    CaptureTypePage(StationSettings& settings, DialogControls& controls, Notifier& notifier);

    // Fields, as bound to the controls.
    int m_nCaptureType = -1;         // radio group 1210
    std::string m_strPath;           // copy of m_Path, edit 1205 (read-only)
    int m_nCompressionFactor = 0;    // edit 1011
    int m_nFileNameMode = -1;        // radio group 1202
    std::string m_strFixedFileName;  // edit 1204

    AskFolder askFolder;

    bool OnInitDialog();
    void OnCaptureTypeClicked();  // CAPTURE_TYPE_RADIOS
    void OnCompressionChanged();  // edit IDC_COMPRESSION_FACTOR changed
    void OnFixedFileName();       // IDC_FIXED_FILE_NAME_RADIO
    void OnUserFileName();        // IDC_USER_FILE_NAME_RADIO
    // IDC_SELECT_PATH: the folder dialog; the chosen folder becomes m_Path (ending with a separator) and is
    // shown on the page. Cancelled, the folder stays.
    void OnSelectPath();
    // The page lost the focus (another page is shown): the controls are read into the fields.
    void OnKillFocus();
    // The page closes: fields read, the factor limited to 4..255 and stored, the fixed name
    // written back.
    void OnClose();

    // Both directions. Reading stops at the first control that fails validation (the operator
    // is told when `report` is set, and the focus goes back to it) and returns false.
    bool DoDataExchange(DataDirection direction, bool report = true);

private:
    StationSettings& m_Settings;
    DialogControls& m_Controls;
    Notifier& m_Notifier;
};
