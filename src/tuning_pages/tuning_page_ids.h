// Control ids of the two tuning pages of the settings sheet: "Flesh Tones" (dialog 106) and
// "Advanced" (dialog 187). The pages are separate dialogs, so an id may mean different controls
// on each (1084 is "Page Defaults" on both, 1205 "Accurate" on one and "Lock Color" on the other).
#pragma once

// ---- Dialog 106, "Flesh Tones" -------------------------------------------------------------
constexpr int IDD_PROP_ADJUST = 106;
constexpr int IDC_ADJ_LIVE_RED_SPIN = 1111;
constexpr int IDC_ADJ_LIVE_RED_EDIT = 1123;
constexpr int IDC_ADJ_LIVE_BLUE_SPIN = 1113;
constexpr int IDC_ADJ_LIVE_BLUE_EDIT = 1114;
constexpr int IDC_ADJ_LIVE_COLOR_SPIN = 1115;
constexpr int IDC_ADJ_LIVE_COLOR_EDIT = 1116;
constexpr int IDC_ADJ_FLASH_RED_SPIN = 1117;
constexpr int IDC_ADJ_FLASH_RED_EDIT = 1118;
constexpr int IDC_ADJ_FLASH_BLUE_SPIN = 1119;
constexpr int IDC_ADJ_FLASH_BLUE_EDIT = 1120;
constexpr int IDC_ADJ_FLASH_COLOR_SPIN = 1121;
constexpr int IDC_ADJ_FLASH_COLOR_EDIT = 1122;
constexpr int IDC_ADJ_AUTO_WHITE = 1208;  // radio group: 0 "Auto White", 1 "Manual"
constexpr int IDC_ADJ_MANUAL_WHITE = 1209;
constexpr int IDC_ADJ_ACCURATE = 1205;            // disabled, no action
constexpr int IDC_ADJ_CORRECTION_DEFAULT = 1196;  // radio group: 0 "Default", 1 "Fluorescent"
constexpr int IDC_ADJ_CORRECTION_FLUORESCENT = 1197;
constexpr int IDC_ADJ_SPEED_SLOW = 1093;  // radio group: 0 "Slow", 1 "Med", 2 "Fast"
constexpr int IDC_ADJ_SPEED_MED = 1094;
constexpr int IDC_ADJ_SPEED_FAST = 1095;
constexpr int IDC_ADJ_PAGE_DEFAULTS = 1084;

// ---- Dialog 187, "Advanced" ----------------------------------------------------------------
constexpr int IDD_PROP_ADVANCED = 187;
constexpr int IDC_ADV_AFTER_EDIT = 1202;  // "After Capture" sharpness level
constexpr int IDC_ADV_AFTER_SPIN = 1204;
constexpr int IDC_ADV_BEFORE_EDIT = 1200;  // "Before Capture" aperture level
constexpr int IDC_ADV_BEFORE_SPIN = 1203;
constexpr int IDC_ADV_LOCK_IRIS = 1129;
constexpr int IDC_ADV_LOCK_ZOOM = 1193;
constexpr int IDC_ADV_LOCK_COLOR = 1205;
constexpr int IDC_ADV_AUTO_FOCUS = 1091;  // radio group: 0 "Auto Focus", 1 "Manual Focus"
constexpr int IDC_ADV_MANUAL_FOCUS = 1092;
constexpr int IDC_ADV_FINE_ZOOM_IN = 1004;  // bitmap buttons
constexpr int IDC_ADV_FINE_ZOOM_OUT = 1006;
constexpr int IDC_ADV_SPEED_FASTEST = 1095;  // radio group: 0 "Fastest", 1 "Med", 2 "Best"
constexpr int IDC_ADV_SPEED_MED = 1094;
constexpr int IDC_ADV_SPEED_BEST = 1126;
constexpr int IDC_ADV_PAGE_DEFAULTS = 1084;

// Images of the fine zoom buttons, by resource id.
constexpr int IDB_FINE_ZOOM_IN = 181;
constexpr int IDB_FINE_ZOOM_OUT = 183;
