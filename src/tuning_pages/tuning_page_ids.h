// Control names of the two tuning pages of the settings sheet: "Flesh Tones" (CPropAdjust.ui)
// and "Advanced" (CPropAdvanced.ui), the objectNames of their widgets. The pages are separate
// dialogs, so a name may stand for a control on each ("pageDefaultsButton" is on both).
#pragma once

#include "platform/dialog_controls.h"

// ---- "Flesh Tones" --------------------------------------------------------------------------
constexpr ControlName IDD_PROP_ADJUST{"CPropAdjust"};
constexpr ControlName IDC_ADJ_LIVE_RED_SPIN{"liveRedSpin"};
constexpr ControlName IDC_ADJ_LIVE_RED_EDIT{"liveRedEdit"};
constexpr ControlName IDC_ADJ_LIVE_BLUE_SPIN{"liveBlueSpin"};
constexpr ControlName IDC_ADJ_LIVE_BLUE_EDIT{"liveBlueEdit"};
constexpr ControlName IDC_ADJ_LIVE_COLOR_SPIN{"liveColorSpin"};
constexpr ControlName IDC_ADJ_LIVE_COLOR_EDIT{"liveColorEdit"};
constexpr ControlName IDC_ADJ_FLASH_RED_SPIN{"flashRedSpin"};
constexpr ControlName IDC_ADJ_FLASH_RED_EDIT{"flashRedEdit"};
constexpr ControlName IDC_ADJ_FLASH_BLUE_SPIN{"flashBlueSpin"};
constexpr ControlName IDC_ADJ_FLASH_BLUE_EDIT{"flashBlueEdit"};
constexpr ControlName IDC_ADJ_FLASH_COLOR_SPIN{"flashColorSpin"};
constexpr ControlName IDC_ADJ_FLASH_COLOR_EDIT{"flashColorEdit"};
constexpr ControlName IDC_ADJ_AUTO_WHITE{"autoWhiteRadio"};  // radio group: 0 "Auto White", 1 "Manual"
constexpr ControlName IDC_ADJ_MANUAL_WHITE{"manualWhiteRadio"};
constexpr ControlName IDC_ADJ_ACCURATE{"accurateButton"};          // disabled, no action
constexpr ControlName IDC_ADJ_CORRECTION_DEFAULT{"defaultRadio"};  // radio group: 0 "Default", 1 "Fluorescent"
constexpr ControlName IDC_ADJ_CORRECTION_FLUORESCENT{"fluorescentRadio"};
constexpr ControlName IDC_ADJ_SPEED_SLOW{"slowRadio"};  // radio group: 0 "Slow", 1 "Med", 2 "Fast"
constexpr ControlName IDC_ADJ_SPEED_MED{"medRadio"};
constexpr ControlName IDC_ADJ_SPEED_FAST{"fastRadio"};
constexpr ControlName IDC_ADJ_PAGE_DEFAULTS{"pageDefaultsButton"};

// ---- "Advanced" -----------------------------------------------------------------------------
constexpr ControlName IDD_PROP_ADVANCED{"CPropAdvanced"};
constexpr ControlName IDC_ADV_AFTER_EDIT{"afterEdit"};  // "After Capture" sharpness level
constexpr ControlName IDC_ADV_AFTER_SPIN{"afterSpin"};
constexpr ControlName IDC_ADV_BEFORE_EDIT{"beforeEdit"};  // "Before Capture" aperture level
constexpr ControlName IDC_ADV_BEFORE_SPIN{"beforeSpin"};
constexpr ControlName IDC_ADV_LOCK_IRIS{"lockIrisCheck"};
constexpr ControlName IDC_ADV_LOCK_ZOOM{"lockZoomCheck"};
constexpr ControlName IDC_ADV_LOCK_COLOR{"lockColorCheck"};
constexpr ControlName IDC_ADV_AUTO_FOCUS{"autoFocusRadio"};  // radio group: 0 "Auto Focus", 1 "Manual Focus"
constexpr ControlName IDC_ADV_MANUAL_FOCUS{"manualFocusRadio"};
constexpr ControlName IDC_ADV_FINE_ZOOM_IN{"fineZoomInButton"};  // bitmap buttons
constexpr ControlName IDC_ADV_FINE_ZOOM_OUT{"fineZoomOutButton"};
constexpr ControlName IDC_ADV_SPEED_FASTEST{"fastestRadio"};  // radio group: 0 "Fastest", 1 "Med", 2 "Best"
constexpr ControlName IDC_ADV_SPEED_MED{"medRadio"};
constexpr ControlName IDC_ADV_SPEED_BEST{"bestRadio"};
constexpr ControlName IDC_ADV_PAGE_DEFAULTS{"pageDefaultsButton"};

// Images of the fine zoom buttons, by resource id.
constexpr int IDB_FINE_ZOOM_IN = 181;
constexpr int IDB_FINE_ZOOM_OUT = 183;
