// The Crop and Capture Type pages' handlers on recording controls: the fixed crops and their
// corners, custom sizes (the refusals, the edits showing the size in force), the camera type;
// the compression factor's validation and limits, the file name choices and "Select Path".
#include <gtest/gtest.h>

#include "capture/capture_type_page.h"
#include "capture/crop_page.h"
#include "capture/file_naming.h"
#include "capture_fixture.h"
#include "station/main_window_ids.h"
#include "support/station_parts.h"

namespace {

class PagesTest : public ::testing::Test {
protected:
    PagesTest() : host(trace), window(mainControls, notifier, host, link), state(window.Context()) {}

    Trace trace;
    RecordingControls mainControls;  // the main window
    RecordingControls controls;      // the page
    RecordingNotifier notifier;
    FakeWindowHost host;
    CameraLink link{nullptr};  // never opened: the pages do not reach the camera
    MainWindow window;
    StationContext& state;
};

// ---- Crop ------------------------------------------------------------------------------------

class CropPageTest : public PagesTest {
protected:
    CropPage& Open(int cropSelect, int width, int height, int cameraType = 5)
    {
        state.settings.capture.m_CropSelect = cropSelect;
        state.settings.capture.m_CropWidth = width;
        state.settings.capture.m_CropHeight = height;
        state.status.m_CameraType = cameraType;
        page = std::make_unique<CropPage>(state.settings, state.status, window, controls, notifier,
                                          [this](bool ro) { readOnly = ro; });
        EXPECT_TRUE(page->OnInitDialog());
        return *page;
    }
    std::unique_ptr<CropPage> page;
    bool readOnly = false;
};

// Each fixed choice: the size shown and taken, the corner centred, the edits read-only, the main
// window laid out around it.
TEST_F(CropPageTest, FixedChoices)
{
    struct Case {
        int choice;
        const char *width, *height;
        int left, top;
    };
    const ControlName radios[] = {IDC_CROP_NONE, IDC_CROP_4_5, IDC_CROP_3_4, IDC_CROP_2_3};  // by choice
    for (const Case c : {Case{0, "624", "468", 8, 6}, Case{1, "376", "468", 132, 6}, Case{2, "356", "475", 142, 2},
                         Case{3, "312", "468", 164, 6}}) {
        CropPage& p = Open(4, 200, 100);
        EXPECT_FALSE(readOnly);
        p.ChooseFixedCrop(c.choice);
        EXPECT_EQ(controls.Text(IDC_CROP_WIDTH), c.width);
        EXPECT_EQ(controls.Text(IDC_CROP_HEIGHT), c.height);
        EXPECT_TRUE(controls.IsChecked(radios[c.choice]));
        EXPECT_TRUE(readOnly);
        EXPECT_EQ(state.settings.capture.m_CropSelect, c.choice);
        EXPECT_EQ(state.settings.capture.m_CropWidth, std::stoi(c.width));
        EXPECT_EQ(state.settings.capture.m_CropHeight, std::stoi(c.height));
        EXPECT_EQ(state.settings.capture.CropLeft(), c.left);
        EXPECT_EQ(state.settings.capture.CropTop(), c.top);
        EXPECT_EQ(host.picture, (std::pair{std::stoi(c.width), std::stoi(c.height)}));
    }
}

// "Custom" makes the edits writable and changes nothing until "Resize"; 400 x 300 is centred.
TEST_F(CropPageTest, CustomSize)
{
    CropPage& p = Open(0, 624, 468);
    EXPECT_TRUE(readOnly);
    controls.SetCheck(IDC_CROP_NONE, false);
    controls.SetCheck(IDC_CROP_CUSTOM, true);
    p.OnCustom();
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(state.settings.capture.m_CropSelect, 4);
    controls.SetText(IDC_CROP_WIDTH, "400");
    controls.SetText(IDC_CROP_HEIGHT, "300");
    EXPECT_EQ(state.settings.capture.m_CropWidth, 624);
    EXPECT_TRUE(p.ApplyCrop());
    EXPECT_EQ(state.settings.capture.m_CropWidth, 400);
    EXPECT_EQ(state.settings.capture.m_CropHeight, 300);
    EXPECT_EQ(state.settings.capture.CropLeft(), 120);
    EXPECT_EQ(state.settings.capture.CropTop(), 90);
    EXPECT_TRUE(notifier.messages.empty());
    // Leading digits count, the rest of the text does not; the edits then show the size taken.
    controls.SetText(IDC_CROP_WIDTH, " 300px");
    controls.SetText(IDC_CROP_HEIGHT, "+250");
    EXPECT_TRUE(p.ApplyCrop());
    EXPECT_EQ(state.settings.capture.m_CropWidth, 300);
    EXPECT_EQ(state.settings.capture.m_CropHeight, 250);
    EXPECT_EQ(controls.Text(IDC_CROP_WIDTH), "300");
    EXPECT_EQ(controls.Text(IDC_CROP_HEIGHT), "250");
}

// Sizes the frame cannot hold (wider than 640 too), and widths below the 100 a start accepts, are
// refused with a message; the crop stays as it was and the edits show it, not the refused text.
TEST_F(CropPageTest, RefusedCustomSizes)
{
    CropPage& p = Open(4, 400, 300);
    for (const auto& [w, h] :
         {std::pair{"700", "400"}, std::pair{"641", "300"}, std::pair{"0", "300"}, std::pair{"99", "300"},
          std::pair{"400", "0"}, std::pair{"abc", "300"}, std::pair{"400", "481"}, std::pair{"-5", "300"},
          std::pair{"400", "-1"}, std::pair{"400", "99999999999999"}}) {
        notifier.messages.clear();
        controls.SetText(IDC_CROP_WIDTH, w);
        controls.SetText(IDC_CROP_HEIGHT, h);
        EXPECT_FALSE(p.ApplyCrop()) << w << " x " << h;
        ASSERT_EQ(notifier.messages.size(), 1u);
        EXPECT_EQ(notifier.messages[0].text, CROP_REFUSED_TEXT);
        EXPECT_EQ(state.settings.capture.m_CropWidth, 400);
        EXPECT_EQ(state.settings.capture.m_CropHeight, 300);
        EXPECT_EQ(controls.Text(IDC_CROP_WIDTH), "400") << w << " x " << h;
        EXPECT_EQ(controls.Text(IDC_CROP_HEIGHT), "300") << w << " x " << h;
    }
    // The largest crop that fits is taken.
    controls.SetText(IDC_CROP_WIDTH, "640");
    controls.SetText(IDC_CROP_HEIGHT, "480");
    EXPECT_TRUE(p.ApplyCrop());
    EXPECT_EQ(state.settings.capture.CropLeft(), 0);
    EXPECT_EQ(state.settings.capture.CropTop(), 0);
    // And the smallest.
    controls.SetText(IDC_CROP_WIDTH, "100");
    controls.SetText(IDC_CROP_HEIGHT, "1");
    EXPECT_TRUE(p.ApplyCrop());
    EXPECT_EQ(state.settings.capture.m_CropWidth, 100);
    EXPECT_EQ(state.settings.capture.m_CropHeight, 1);
    EXPECT_EQ(LeadingInteger("99999999999999"), INT32_MAX);
    EXPECT_EQ(LeadingInteger("-99999999999999"), INT32_MIN);
}

// Opening: the stored custom size in writable edits, the camera type's name, rotation "0".
TEST_F(CropPageTest, OpeningShowsTheSettings)
{
    struct Case {
        int type;
        const char* text;
    };
    for (const Case c : {Case{1, "PTZ Rev1"}, Case{2, "Other"}, Case{0, "Other"}, Case{3, "Zoom Rev 2"},
                         Case{4, "PTZ Rev 2"}, Case{5, "PTZ Rev 3"}}) {
        Open(4, 333, 222, c.type);
        EXPECT_EQ(controls.Text(IDC_CAMERA_TYPE), c.text);
    }
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(controls.Text(IDC_CROP_WIDTH), "333");
    EXPECT_EQ(controls.Text(IDC_CROP_HEIGHT), "222");
    EXPECT_TRUE(controls.IsChecked(IDC_CROP_CUSTOM));
    EXPECT_TRUE(controls.IsChecked(IDC_ROTATION_0));
    EXPECT_FALSE(controls.IsChecked(IDC_ROTATION_90));
}

// ---- Capture Type ------------------------------------------------------------------------------

class CaptureTypePageTest : public PagesTest {
protected:
    CaptureTypePage& Open()
    {
        page = std::make_unique<CaptureTypePage>(state.settings, controls, notifier);
        page->askFolder = [this](const std::string& folder, std::string* chosen) {
            asked.push_back(folder);
            if (choice.empty())
                return false;
            *chosen = choice;
            return true;
        };
        EXPECT_TRUE(page->OnInitDialog());
        return *page;
    }
    std::unique_ptr<CaptureTypePage> page;
    std::vector<std::string> asked;  // the folder each folder dialog started in
    std::string choice;              // "" = the operator cancels
};

// The factor is brought into 4..255 on opening and on closing, and may be 0..255 meanwhile.
TEST_F(CaptureTypePageTest, CompressionFactorLimits)
{
    for (const auto& [stored, shown] : {std::pair{300, "255"}, std::pair{2, "4"}, std::pair{10, "10"}}) {
        state.settings.capture.m_CompressionFactor = stored;
        Open();
        EXPECT_EQ(controls.Text(IDC_COMPRESSION_FACTOR), shown);
        EXPECT_EQ(state.settings.capture.m_CompressionFactor, std::stoi(shown));
    }
    CaptureTypePage& p = Open();
    controls.SetText(IDC_COMPRESSION_FACTOR, "2");
    p.OnCompressionChanged();
    EXPECT_EQ(state.settings.capture.m_CompressionFactor, 2);
    EXPECT_TRUE(notifier.messages.empty());
    p.OnClose();
    EXPECT_EQ(state.settings.capture.m_CompressionFactor, 4);
}

// Not a whole number: "Please enter an integer.", the field keeps its value; outside 0..255:
// "Please enter an integer between 0 and 255.", the number is taken all the same.
TEST_F(CaptureTypePageTest, CompressionFactorValidation)
{
    state.settings.capture.m_CompressionFactor = 10;
    CaptureTypePage& p = Open();
    struct Case {
        const char* typed;
        const char* message;  // nullptr: none
        int factor;           // m_CompressionFactor afterwards
    };
    for (const Case c : {Case{"12", nullptr, 12}, Case{" 13 ", nullptr, 13}, Case{"abc", NOT_AN_INTEGER_TEXT, 13},
                         Case{"", NOT_AN_INTEGER_TEXT, 13}, Case{"14x", NOT_AN_INTEGER_TEXT, 13},
                         Case{"99999999999", NOT_AN_INTEGER_TEXT, 13}, Case{"300", FACTOR_RANGE_TEXT, 300},
                         Case{"-1", FACTOR_RANGE_TEXT, -1}, Case{"0", nullptr, 0}}) {
        notifier.messages.clear();
        controls.focus = {};
        controls.SetText(IDC_COMPRESSION_FACTOR, c.typed);
        p.OnCompressionChanged();
        EXPECT_EQ(state.settings.capture.m_CompressionFactor, c.factor) << c.typed;
        if (c.message == nullptr) {
            EXPECT_TRUE(notifier.messages.empty()) << c.typed;
        } else {
            ASSERT_EQ(notifier.messages.size(), 1u) << c.typed;
            EXPECT_EQ(notifier.messages[0].text, c.message);
            EXPECT_EQ(controls.focus, IDC_COMPRESSION_FACTOR);
        }
    }
    controls.SetText(IDC_COMPRESSION_FACTOR, "300");
    p.OnClose();
    EXPECT_EQ(state.settings.capture.m_CompressionFactor, 255);
}

// The capture type radios, the file name mode and "Select Path"'s enabled state.
TEST_F(CaptureTypePageTest, TypeAndFileNameMode)
{
    for (const int mode : {0, 1}) {
        state.settings.capture.m_SaveFileType = mode;
        state.settings.capture.m_CaptureType = 2;
        Open();
        EXPECT_EQ(controls.IsEnabled(IDC_SELECT_PATH), mode == 1);
        EXPECT_TRUE(controls.IsChecked(mode == 0 ? IDC_FIXED_FILE_NAME_RADIO : IDC_USER_FILE_NAME_RADIO));
        EXPECT_TRUE(controls.IsChecked(IDC_CAPTURE_TYPE_BMP));
    }
    CaptureTypePage& p = Open();
    p.OnFixedFileName();
    EXPECT_EQ(state.settings.capture.m_SaveFileType, 0);
    EXPECT_FALSE(controls.IsEnabled(IDC_SELECT_PATH));
    p.OnUserFileName();
    EXPECT_EQ(state.settings.capture.m_SaveFileType, 1);
    EXPECT_TRUE(controls.IsEnabled(IDC_SELECT_PATH));
    controls.SetCheck(IDC_CAPTURE_TYPE_BMP, false);
    controls.SetCheck(IDC_CAPTURE_TYPE_JPG, true);
    p.OnCaptureTypeClicked();
    EXPECT_EQ(state.settings.capture.m_CaptureType, 1);
}

// "Select Path": a folder dialog starting at the folder in force; the chosen folder is stored
// ending with a separator, as the setting always was, and shown on the page; cancelled, the
// folder stays. The fixed name is shown and written back as it was.
TEST_F(CaptureTypePageTest, SelectPath)
{
    state.settings.capture.m_Path = "/old/";
    state.settings.capture.m_JpgFileName = "/stills/fixed";
    state.settings.capture.m_CaptureType = 1;
    CaptureTypePage& p = Open();
    EXPECT_EQ(controls.Text(IDC_FIXED_FILE_NAME), "/stills/fixed");
    EXPECT_EQ(controls.Text(IDC_USER_FILE_FOLDER), "/old/");
    struct Case {
        std::string chosen;  // "" = Cancel
        std::string stored;
    };
    for (const Case& c : {Case{"/media/Badges", std::string("/media/Badges") + NATIVE_SEPARATOR},
                          Case{"/elsewhere/", "/elsewhere/"}, Case{"/", "/"}, Case{"", "/"}}) {
        choice = c.chosen;
        p.OnSelectPath();
        EXPECT_EQ(state.settings.capture.m_Path, c.stored) << c.chosen;
        EXPECT_EQ(p.m_strPath, c.stored) << c.chosen;
        EXPECT_EQ(controls.Text(IDC_USER_FILE_FOLDER), c.stored) << c.chosen;
    }
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/old/", std::string("/media/Badges") + NATIVE_SEPARATOR, "/elsewhere/", "/"}));
    state.settings.capture.m_JpgFileName = "changed meanwhile";
    p.OnClose();
    EXPECT_EQ(state.settings.capture.m_JpgFileName, "/stills/fixed");
    EXPECT_EQ(FolderSetting(""), "");
}

}  // namespace
