// Control names of the main window (CKestrelDlg.ui) and of its companions: each is the
// objectName of the widget in the dialog's .ui file.
#pragma once

#include "platform/dialog_controls.h"

// The main window.
constexpr ControlName IDC_TILT_UP{"tiltUpButton"};
constexpr ControlName IDC_TILT_DOWN{"tiltDownButton"};
constexpr ControlName IDC_PAN_LEFT{"panLeftButton"};
constexpr ControlName IDC_PAN_RIGHT{"panRightButton"};
constexpr ControlName IDC_ZOOM_IN{"zoomInButton"};
constexpr ControlName IDC_ZOOM_OUT{"zoomOutButton"};
constexpr ControlName IDC_IRIS{"irisButton"};
constexpr ControlName IDC_DARKER{"darkerButton"};
constexpr ControlName IDC_CAPTURE{"captureButton"};
constexpr ControlName IDC_USE_FLASH_GROUP{"useFlashGroup"};
constexpr ControlName IDC_FLASH_OFF{"flashOffRadio"};
constexpr ControlName IDC_FLASH_ON{"flashOnRadio"};
// "Use Flash": 0 off, 1 on.
constexpr ControlName FLASH_CAPTURE_RADIOS[] = {IDC_FLASH_OFF, IDC_FLASH_ON};
constexpr ControlName IDC_PREVIEW_CAPTURE_GROUP{"previewCaptureGroup"};
constexpr ControlName IDC_PREVIEW_NO{"previewNoRadio"};
constexpr ControlName IDC_PREVIEW_YES{"previewYesRadio"};
// "Preview Capture": 0 no, 1 yes.
constexpr ControlName PREVIEW_CAPTURE_RADIOS[] = {IDC_PREVIEW_NO, IDC_PREVIEW_YES};
constexpr ControlName IDC_DONT_SAVE{"dontSaveButton"};
constexpr ControlName IDC_SAVE{"saveButton"};
constexpr ControlName IDC_DISTANCE_LABEL{"distanceLabel"};
constexpr ControlName IDC_DISTANCE{"distanceEdit"};
constexpr ControlName IDC_ZOOM_GROUP{"zoomGroup"};
constexpr ControlName IDC_PAN_TILT_GROUP{"panTiltGroup"};
constexpr ControlName IDC_BRIGHTNESS_GROUP{"brightnessGroup"};
constexpr ControlName IDC_ADJUST{"adjustButton"};
constexpr ControlName IDC_HOME{"homeButton"};
constexpr ControlName IDC_FRAME{"frameButton"};                    // "Frame"
constexpr ControlName IDC_FRAMING_OVERLAY{"framingOverlayCheck"};  // the framing overlay's check box
constexpr ControlName IDC_RED_SLIDER{"redSlider"};
constexpr ControlName IDC_BLUE_SLIDER{"blueSlider"};
constexpr ControlName IDC_CORRECTION_GROUP{"correctionGroup"};
constexpr ControlName IDC_RED_LABEL{"redLabel"};
constexpr ControlName IDC_BLUE_LABEL{"blueLabel"};
constexpr ControlName IDC_RED_EDIT{"redEdit"};
constexpr ControlName IDC_BLUE_EDIT{"blueEdit"};
constexpr ControlName IDC_CORRECTION_DEFAULT{"correctionDefaultButton"};
constexpr ControlName IDC_PREVIEW{"ChildPreviewWindow"};           // the preview child window, made at run time
constexpr ControlName IDC_CAMERA_STARTING{"cameraStartingLabel"};  // over the picture until its first frame

// The password dialog (CPass.ui).
constexpr ControlName IDC_PASSWORD_EDIT{"passwordEdit"};
// Dialog results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
