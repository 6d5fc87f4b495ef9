// How the parts of the station that live outside the main window plug into it: the wiring of
// the camera controls and of the capture sequence into the main window's widgets, and the
// settings pages of the sheet. Each is defined in this folder (camera_control_wiring.cpp,
// capture_wiring.cpp, tuning_wiring.cpp), so the parts it wires know nothing of the Qt shell.
#pragma once

class CaptureSequence;
class CKestrelDlg;
class MainWindow;
class QWidget;

// Pan, tilt, zoom, iris, flash level and auto positioning: buttons, keys, mouse on the picture.
void WireCameraControls(CKestrelDlg& dialog);
// "&CAPTURE", the review panel and the client's show message; the capture sequence it plugged in.
CaptureSequence* WireCapture(CKestrelDlg& dialog);
// The framing assistant: "Frame" and its key, the overlay's check box and its key.
void WireFraming(CKestrelDlg& dialog);

// The settings pages, in tab order.
QWidget* CreateFleshTonesPage(MainWindow& mainWindow, QWidget* parent);
QWidget* CreateAdvancedPage(MainWindow& mainWindow, QWidget* parent);
QWidget* CreateCaptureTypePage(MainWindow& mainWindow, QWidget* parent);
QWidget* CreateCropPage(MainWindow& mainWindow, QWidget* parent);
QWidget* CreateAutoPositionPage(MainWindow& mainWindow, QWidget* parent);

// A page whose controls are not built yet: an empty page of the sheet's size.
QWidget* CreateEmptyPage(QWidget* parent);
