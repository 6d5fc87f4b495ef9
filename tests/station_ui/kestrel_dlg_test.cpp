// The real main window on the offscreen platform, on the virtual camera and the virtual clock:
// its controls, the picture it paints, the layout, the keys that end it, and the settings sheet.
#include "station_ui/kestrel_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../platform/temp_folder.h"
#include "camera_link/camera_link.h"
#include "platform/clock.h"
#include "platform/qt/widget_controls.h"
#include "platform/registry.h"
#include "station/main_window_ids.h"
#include "station/password.h"
#include "station_ui/display_window.h"
#include "station_ui/prop_sheet.h"
#include "support/recording_controls.h"
#include "virtual_camera/virtual_camera.h"

namespace {

class KestrelDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetClock(&clock);
        SetRegistryFilePath(folder / "registry.reg");
    }
    void TearDown() override
    {
        dialog.reset();
        CameraClose();
        CameraInstallDriver(nullptr);
        SetRegistryFilePath("");
        SetClock(nullptr);
    }
    CKestrelDlg& Start(const std::string& cameraSettings = "", const std::string& registryLines = "")
    {
        if (!registryLines.empty())
            std::ofstream(folder / "registry.reg") << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orbel Tandor]\n"
                                                   << registryLines;
        VirtualCameraOptions options;
        std::string error;
        EXPECT_TRUE(ParseVirtualCameraOptions(cameraSettings, &options, &error));
        camera = std::make_unique<VirtualCamera>(options, clock);
        CameraInstallDriver(camera.get());
        dialog = std::make_unique<CKestrelDlg>(notifier, nullptr);
        dialog->exitHook = [this](int code) { exitCode = code; };
        EXPECT_TRUE(dialog->Initialize());
        return *dialog;
    }
    // Runs preview ticks as the timer would.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            dialog->Logic().OnTimer();
        QApplication::processEvents();
    }
    std::string Registry() const
    {
        std::ifstream in(folder / "registry.reg");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<VirtualCamera> camera;
    RecordingNotifier notifier;
    std::unique_ptr<CKestrelDlg> dialog;
    int exitCode = -1;
};

// Every control of the main window, with its kind, its text and its id.
TEST_F(KestrelDlgTest, ControlsOfTheMainWindow)
{
    CKestrelDlg& d = Start();
    struct Control {
        int id;
        const char* kind;
        const char* text;
        bool visible;
    };
    const Control controls[] = {
        {1037, "QToolButton", "Button1", true},
        {1038, "QToolButton", "Button2", true},
        {1039, "QToolButton", "Button3", true},
        {1040, "QToolButton", "Button4", true},
        {1004, "QToolButton", "ZOOMIN", true},
        {1006, "QToolButton", "ZOOM OUT", true},
        {1008, "QToolButton", "IRIS", true},
        {1007, "QToolButton", "DARKER", true},
        {1023, "QPushButton", "&CAPTURE", true},
        {1097, "QGroupBox", "Use Flash", true},
        {1026, "QRadioButton", "Flash Off", true},
        {1027, "QRadioButton", "Flash On", true},
        {1098, "QGroupBox", "Preview Capture", true},
        {1030, "QRadioButton", "No", true},
        {1031, "QRadioButton", "Yes", true},
        {1028, "QPushButton", "Don't Save", false},
        {1029, "QPushButton", "Save", false},
        {1096, "QLabel", "Subject Distance", true},
        {1033, "QLineEdit", "NA", true},
        {1093, "QGroupBox", "Zoom", true},
        {1094, "QGroupBox", "Pan/Tilt", true},
        {1095, "QGroupBox", "Live Brightness", true},
        {1044, "QPushButton", "&Adjust", true},
        {1079, "QPushButton", "Home", true},
        {1198, "QSlider", "Slider1", false},
        {1199, "QSlider", "Slider1", false},
        {1200, "QGroupBox", "Color Correction", false},
        {1203, "QLabel", "Red", false},
        {1204, "QLabel", "Blue", false},
        {1201, "QLineEdit", "", false},
        {1202, "QLineEdit", "", false},
        {1171, "QPushButton", "Default", false},
    };
    for (const Control& c : controls) {
        QWidget* w = d.Controls().Widget(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.id;
        EXPECT_EQ(d.Controls().Text(c.id), c.text) << c.id;
        EXPECT_EQ(!w->isHidden(), c.visible) << c.id;
    }
    auto* capture = qobject_cast<QPushButton*>(d.Controls().Widget(IDC_CAPTURE));
    EXPECT_TRUE(capture->isDefault());
    EXPECT_FALSE(qobject_cast<QToolButton*>(d.Controls().Widget(IDC_IRIS))->icon().isNull());
    EXPECT_EQ(d.windowTitle(), "Orbel Vistrel");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(d.Controls().Widget(IDC_DISTANCE))->isReadOnly());
}

// The preview child paints the crop rectangle of the camera's frame at 1:1 at its top-left.
TEST_F(KestrelDlgTest, PreviewShowsTheCropOfTheFrame)
{
    CKestrelDlg& d = Start();
    EXPECT_EQ(d.State().m_CameraType, 5);
    Ticks(1);
    ASSERT_NE(d.Display(), nullptr);
    EXPECT_EQ(d.Display()->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(ControlIdOf(d.Display()), IDC_PREVIEW);
    Ticks(1);
    ASSERT_EQ(d.State().m_PreviewLive, 1);
    const QImage shown = d.Display()->grab().toImage();
    const uint8_t* bits = d.Logic().Display().m_pFrameBits;
    const int left = d.State().m_CropLeft;  // 8
    const int top = d.State().m_CropTop;    // 6
    ASSERT_EQ(left, 8);
    ASSERT_EQ(top, 6);
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {311, 233}, {623, 467}, {400, 300}}) {
        const uint8_t* p = bits + ((479 - (top + y)) * 640 + (left + x)) * 3;  // bottom-up B, G, R
        const QColor c = shown.pixelColor(x, y);
        EXPECT_EQ(c.blue(), p[0]) << x << "," << y;
        EXPECT_EQ(c.green(), p[1]) << x << "," << y;
        EXPECT_EQ(c.red(), p[2]) << x << "," << y;
    }
}

TEST_F(KestrelDlgTest, LayoutOfTheWindow)
{
    struct Case {
        int w, h;
        QSize outer;  // the window with the frame the platform adds
    };
    for (const Case c : {Case{624, 468, {754, 528}}, Case{400, 300, {530, 493}}, Case{624, 400, {754, 493}}}) {
        CKestrelDlg& d = Start();
        d.State().m_CropWidth = c.w;
        d.State().m_CropHeight = c.h;
        d.Logic().LayoutForCrop();
        EXPECT_EQ(d.frameGeometry().size(), c.outer) << c.w << "x" << c.h;
        EXPECT_EQ(d.Controls().Widget(IDC_CAPTURE)->geometry(), QRect(0, c.h + 1, c.w, 25));
        EXPECT_EQ(d.Controls().Widget(IDC_BRIGHTNESS_GROUP)->x(), c.w + 5);
        // Every control lies inside the window.
        for (int id : {IDC_ADJUST, IDC_PREVIEW_NO, IDC_HOME, IDC_DISTANCE})
            EXPECT_TRUE(d.rect().contains(d.Controls().Widget(id)->geometry())) << id;
        dialog.reset();
        CameraClose();
    }
}

TEST_F(KestrelDlgTest, EnterNeverClosesEscClosesAndSaves)
{
    CKestrelDlg& d = Start();
    Ticks(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&d, &enter);
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(CameraIsOpen());

    std::remove((folder / "registry.reg").c_str());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&d, &esc);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(CameraIsOpen());
    EXPECT_NE(Registry().find("\"Zoom Position\"="), std::string::npos);
}

TEST_F(KestrelDlgTest, CloseBoxRunsTheCloseSequence)
{
    CKestrelDlg& d = Start();
    std::remove((folder / "registry.reg").c_str());
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(CameraIsOpen());
    EXPECT_NE(Registry().find("\"CropWidth\"="), std::string::npos);
}

TEST_F(KestrelDlgTest, SettingsSheetTabsAndPlacement)
{
    struct Case {
        std::string model;
        std::vector<std::string> tabs;
    };
    const Case cases[] = {
        {"model=62", {"Flesh Tones", "Advanced", "Capture Type", "Crop"}},
        {"model=14", {"Flesh Tones", "Advanced", "Capture Type", "Crop", "Auto Position"}},
    };
    for (const Case& c : cases) {
        CKestrelDlg& d = Start(c.model);
        d.move(100, 40);
        d.Logic().OnAdjust();
        CMyPropSheet& sheet = d.Sheet();
        ASSERT_TRUE(sheet.IsOpen());
        EXPECT_EQ(sheet.windowTitle(), "Adjust");
        ASSERT_EQ(sheet.PageCount(), static_cast<int>(c.tabs.size()));
        auto* tabs = sheet.findChild<QTabWidget*>();
        for (int i = 0; i < sheet.PageCount(); ++i)
            EXPECT_EQ(tabs->tabText(i).toStdString(), c.tabs[i]);
        // No room on the left of the main window: it moves right, the sheet goes to x = 2.
        const int w = sheet.frameGeometry().width();
        EXPECT_EQ(sheet.frameGeometry().left(), 2);
        EXPECT_EQ(d.frameGeometry().left(), w + 2);
        EXPECT_EQ(sheet.frameGeometry().top(), d.frameGeometry().top());
        QWidget* firstPage = sheet.Page(0);
        d.Logic().OnAdjust();  // already open: the same pages
        EXPECT_EQ(sheet.Page(0), firstPage);
        sheet.close();
        EXPECT_EQ(sheet.PageCount(), 0);
        dialog.reset();
        CameraClose();
    }
}

TEST_F(KestrelDlgTest, PasswordDialogGatesTheSheet)
{
    const std::string hash = HashPassword("Badge");
    CKestrelDlg& d = Start("", "\"PassWord\"=\"" + hash + "\"\n");
    std::string entry = "badge";
    d.passwordHook = [&](std::string* entered) {
        *entered = entry;
        return true;
    };
    d.Logic().OnAdjust();
    EXPECT_FALSE(d.Sheet().IsOpen());
    entry = "Badge";
    d.Logic().OnAdjust();
    EXPECT_TRUE(d.Sheet().IsOpen());
}

}  // namespace
