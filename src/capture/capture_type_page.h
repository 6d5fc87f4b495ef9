// The "Capture Type" page (dialog 202) without widgets: clipboard, JPG or BMP, the compression
// factor, fixed or per-still names and their folder (shown on the page), straight on the main
// window's settings.
// The Qt page (ui/capture_type_widget.h) forwards its events here.
#pragma once

#include <functional>
#include <string>

#include "platform/dialog_controls.h"
#include "station/station_window.h"

// Control ids of dialog 202.
constexpr int IDC_CAPTURE_TYPE_CLIPBOARD = 1210;  // radio group 1210..1212: 0 clipboard, 1 JPG, 2 BMP
constexpr int IDC_CAPTURE_TYPE_JPG = 1211;
constexpr int IDC_CAPTURE_TYPE_BMP = 1212;
constexpr int IDC_COMPRESSION_FACTOR = 1011;
constexpr int IDC_FIXED_FILE_NAME_RADIO = 1202;  // radio group 1202..1203: 0 fixed, 1 user
constexpr int IDC_USER_FILE_NAME_RADIO = 1203;
constexpr int IDC_FIXED_FILE_NAME = 1204;  // read-only
constexpr int IDC_SELECT_PATH = 1213;
constexpr int IDC_USER_FILE_FOLDER = 1205;  // read-only: the folder of "User File Name" stills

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

    CaptureTypePage(StationWindow& mainWindow, DialogControls& controls, Notifier& notifier);

    // Fields, as bound to the controls.
    StationWindow* m_pMainDlg;
    int m_nCaptureType = -1;         // radio group 1210
    std::string m_strPath;           // copy of m_Path, edit 1205 (read-only)
    int m_nCompressionFactor = 0;    // edit 1011
    int m_nFileNameMode = -1;        // radio group 1202
    std::string m_strFixedFileName;  // edit 1204

    AskFolder askFolder;

    bool OnInitDialog();
    void OnCaptureTypeClicked();  // 1210, 1211, 1212
    void OnCompressionChanged();  // edit 1011 changed
    void OnFixedFileName();       // 1202
    void OnUserFileName();        // 1203
    // 1213: the folder dialog; the chosen folder becomes m_Path (ending with a separator) and is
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
