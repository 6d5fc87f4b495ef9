// Control ids of the main window (dialog 102) and of its companions.
#pragma once

// Dialog 102, the main window.
constexpr int IDC_TILT_UP = 1037;
constexpr int IDC_TILT_DOWN = 1038;
constexpr int IDC_PAN_LEFT = 1039;
constexpr int IDC_PAN_RIGHT = 1040;
constexpr int IDC_ZOOM_IN = 1004;
constexpr int IDC_ZOOM_OUT = 1006;
constexpr int IDC_IRIS = 1008;
constexpr int IDC_DARKER = 1007;
constexpr int IDC_CAPTURE = 1023;
constexpr int IDC_USE_FLASH_GROUP = 1097;
constexpr int IDC_FLASH_OFF = 1026;
constexpr int IDC_FLASH_ON = 1027;
constexpr int IDC_PREVIEW_CAPTURE_GROUP = 1098;
constexpr int IDC_PREVIEW_NO = 1030;
constexpr int IDC_PREVIEW_YES = 1031;
constexpr int IDC_DONT_SAVE = 1028;
constexpr int IDC_SAVE = 1029;
constexpr int IDC_DISTANCE_LABEL = 1096;
constexpr int IDC_DISTANCE = 1033;
constexpr int IDC_ZOOM_GROUP = 1093;
constexpr int IDC_PAN_TILT_GROUP = 1094;
constexpr int IDC_BRIGHTNESS_GROUP = 1095;
constexpr int IDC_ADJUST = 1044;
constexpr int IDC_HOME = 1079;
constexpr int IDC_FRAME = 1301;            // "Frame"
constexpr int IDC_FRAMING_OVERLAY = 1302;  // the framing overlay's check box
constexpr int IDC_RED_SLIDER = 1198;
constexpr int IDC_BLUE_SLIDER = 1199;
constexpr int IDC_CORRECTION_GROUP = 1200;
constexpr int IDC_RED_LABEL = 1203;
constexpr int IDC_BLUE_LABEL = 1204;
constexpr int IDC_RED_EDIT = 1201;
constexpr int IDC_BLUE_EDIT = 1202;
constexpr int IDC_CORRECTION_DEFAULT = 1171;
constexpr int IDC_PREVIEW = 76;  // the preview child window

// Dialog 198, the password dialog.
constexpr int IDC_PASSWORD_EDIT = 1128;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
