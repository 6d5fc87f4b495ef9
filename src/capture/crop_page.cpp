// The "Crop" page's handlers.
#include "capture/crop_page.h"

#include <cctype>
#include <climits>
#include <string>

#include "camera_control/bring_up.h"
#include "platform/dialog_exchange.h"
#include "station/settings_store.h"
#include "station/station_constants.h"

int LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (number <= INT_MAX)
            number = number * 10 + (text[i] - '0');
    number = negative ? -number : number;
    return number > INT_MAX ? INT_MAX : (number < INT_MIN ? INT_MIN : static_cast<int>(number));
}

CropPage::CropPage(StationSettings& settings, CameraStatus& status, CropLayout& layout, DialogControls& controls,
                   Notifier& notifier, std::function<void(bool)> setEditsReadOnly)
    : m_pLayout(&layout), m_Settings(settings), m_Status(status), m_Controls(controls), m_Notifier(notifier),
      m_SetEditsReadOnly(std::move(setEditsReadOnly))
{
}

void CropPage::SetEditsReadOnly(bool readOnly)
{
    m_EditsReadOnly = readOnly;
    if (m_SetEditsReadOnly)
        m_SetEditsReadOnly(readOnly);
}

void CropPage::DoDataExchange(DataDirection direction)
{
    ExchangeText(m_Controls, IDC_CROP_WIDTH, m_strWidth, direction);
    ExchangeText(m_Controls, IDC_CROP_HEIGHT, m_strHeight, direction);
    ExchangeRadioGroup(m_Controls, CROP_CHOICE_RADIOS, m_nCropChoice, direction);
    ExchangeText(m_Controls, IDC_CAMERA_TYPE, m_strCameraType, direction);
    ExchangeRadioGroup(m_Controls, ROTATION_RADIOS, m_nRotation, direction);
}

bool CropPage::OnInitDialog()
{
    m_strWidth = std::to_string(m_Settings.capture.m_CropWidth);
    m_strHeight = std::to_string(m_Settings.capture.m_CropHeight);
    m_nCropChoice = m_Settings.capture.m_CropSelect;
    SetEditsReadOnly(m_nCropChoice < CROP_CUSTOM);
    m_strCameraType = CameraTypeName(m_Status.m_CameraType);
    m_nRotation = m_Settings.capture.m_RotationAngle;
    DoDataExchange(DataDirection::ToControls);
    return true;
}

void CropPage::ChooseFixedCrop(int choice)
{
    if (choice < 0 || choice >= CROP_CUSTOM)
        return;
    m_nCropChoice = choice;
    m_strWidth = FIXED_CROPS[choice].width;
    m_strHeight = FIXED_CROPS[choice].height;
    DoDataExchange(DataDirection::ToControls);
    SetEditsReadOnly(true);
    m_Settings.capture.m_CropSelect = choice;
    ApplyCrop();
}

void CropPage::OnCustom()
{
    m_nCropChoice = CROP_CUSTOM;
    m_Settings.capture.m_CropSelect = CROP_CUSTOM;
    SetEditsReadOnly(false);
}

bool CropPage::ApplyCrop()
{
    DoDataExchange(DataDirection::ToMembers);
    const int width = LeadingInteger(m_strWidth);
    const int height = LeadingInteger(m_strHeight);
    // The preview and the still cut this rectangle out of the frame, so it must lie inside it. A
    // size that does not fit is refused rather than cut down, so the page never shows a size
    // other than the one in force.
    // The sizes a load accepts, so the crop in force is the one the next start shows.
    int lowestWidth = 1, highestWidth = FRAME_WIDTH, lowestHeight = 1, highestHeight = FRAME_HEIGHT;
    NumberSettingRange("CropWidth", &lowestWidth, &highestWidth);
    NumberSettingRange("CropHeight", &lowestHeight, &highestHeight);
    const bool fits = width >= lowestWidth && width <= highestWidth && height >= lowestHeight && height <= highestHeight;
    if (fits) {
        m_Settings.capture.m_CropWidth = width;
        m_Settings.capture.m_CropHeight = height;
        m_pLayout->LayoutForCrop();  // the window takes the new size; the crop stays centred
    }
    // The edits show the crop in force, as the rest of the station reads it.
    m_strWidth = std::to_string(m_Settings.capture.m_CropWidth);
    m_strHeight = std::to_string(m_Settings.capture.m_CropHeight);
    ExchangeText(m_Controls, IDC_CROP_WIDTH, m_strWidth, DataDirection::ToControls);
    ExchangeText(m_Controls, IDC_CROP_HEIGHT, m_strHeight, DataDirection::ToControls);
    if (!fits)
        m_Notifier.MessageBox(CROP_REFUSED_TEXT, APPLICATION_NAME);
    return fits;
}
