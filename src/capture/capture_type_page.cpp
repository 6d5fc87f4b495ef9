// The "Capture Type" page's handlers.
#include "capture/capture_type_page.h"

#include <climits>
#include <string>

#include "capture/file_naming.h"
#include "platform/dialog_exchange.h"
#include "station/station_constants.h"

namespace {

// Clamps to 4..255, so 2 becomes 4 and 300 becomes 255. It runs when the page opens and when it
// closes; in between, the exchange takes 0 to 3 without a message, because typing 128 passes
// through 1.
int LimitFactor(int factor)
{
    return factor < MIN_COMPRESSION_FACTOR ? MIN_COMPRESSION_FACTOR
                                           : (factor > MAX_COMPRESSION_FACTOR ? MAX_COMPRESSION_FACTOR : factor);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// Scans blanks, sign, digits and blanks in one pass and succeeds only if that consumes the whole
// text: " -12 " gives -12, while "12a" and "1 2" fail. The result is written last, so a failure
// leaves the caller's value alone.
bool ParseWholeNumber(const std::string& text, int* value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const size_t firstDigit = i;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        // One more than INT_MAX is let through because the sign is not applied yet: 2147483648 is
        // valid with a minus and is refused further down without one. Leaving the loop early also
        // keeps a long row of digits from overflowing the 64-bit number.
        if (number > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    // Catches empty or blank text and a sign on its own.
    if (i == firstDigit)
        return false;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i != text.size())
        return false;
    number = negative ? -number : number;
    if (number > INT_MAX || number < INT_MIN)
        return false;
    *value = static_cast<int>(number);
    return true;
}

CaptureTypePage::CaptureTypePage(StationSettings& settings, DialogControls& controls, Notifier& notifier)
    : m_Settings(settings), m_Controls(controls), m_Notifier(notifier)
{
}

// The order matters when reading: a bad factor ends the exchange after the capture type has been
// read, but before the name mode, fixed name and folder, whose fields keep their earlier values.
bool CaptureTypePage::DoDataExchange(DataDirection direction, bool report)
{
    ExchangeRadioGroup(m_Controls, CAPTURE_TYPE_RADIOS, m_nCaptureType, direction);
    if (direction == DataDirection::ToControls) {
        m_Controls.SetText(IDC_COMPRESSION_FACTOR, std::to_string(m_nCompressionFactor));
    } else {
        int factor = 0;
        if (!ParseWholeNumber(m_Controls.Text(IDC_COMPRESSION_FACTOR), &factor)) {
            if (report) {
                m_Notifier.MessageBox(NOT_AN_INTEGER_TEXT, APPLICATION_NAME);
                m_Controls.SetFocus(IDC_COMPRESSION_FACTOR);
            }
            return false;
        }
        // The number is taken before it is checked against the range.
        m_nCompressionFactor = factor;
        if (factor < 0 || factor > MAX_COMPRESSION_FACTOR) {
            if (report) {
                m_Notifier.MessageBox(FACTOR_RANGE_TEXT, APPLICATION_NAME);
                m_Controls.SetFocus(IDC_COMPRESSION_FACTOR);
            }
            return false;
        }
    }
    ExchangeRadioGroup(m_Controls, FILE_NAME_MODE_RADIOS, m_nFileNameMode, direction);
    ExchangeText(m_Controls, IDC_FIXED_FILE_NAME, m_strFixedFileName, direction);
    ExchangeText(m_Controls, IDC_USER_FILE_FOLDER, m_strPath, direction);
    return true;
}

bool CaptureTypePage::OnInitDialog()
{
    m_nCaptureType = m_Settings.capture.m_CaptureType;
    m_strPath = m_Settings.capture.m_Path;
    // The setting itself is limited, not just the field, so the page opens showing the factor in
    // force.
    m_Settings.capture.m_CompressionFactor = LimitFactor(m_Settings.capture.m_CompressionFactor);
    m_nCompressionFactor = m_Settings.capture.m_CompressionFactor;
    m_Controls.Enable(IDC_SELECT_PATH, m_Settings.capture.m_SaveFileType != 0);
    m_nFileNameMode = m_Settings.capture.m_SaveFileType;
    m_strFixedFileName = m_Settings.capture.m_JpgFileName;
    DoDataExchange(DataDirection::ToControls);
    return true;
}

void CaptureTypePage::OnCaptureTypeClicked()
{
    // The result can be ignored here because the radios are read ahead of the factor, so the
    // choice is current even if the factor is refused.
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.capture.m_CaptureType = m_nCaptureType;
}

void CaptureTypePage::OnCompressionChanged()
{
    DoDataExchange(DataDirection::ToMembers);
    m_Settings.capture.m_CompressionFactor = m_nCompressionFactor;
}

void CaptureTypePage::OnFixedFileName()
{
    m_Settings.capture.m_SaveFileType = 0;
    m_Controls.Enable(IDC_SELECT_PATH, false);
}

void CaptureTypePage::OnUserFileName()
{
    m_Settings.capture.m_SaveFileType = 1;
    m_Controls.Enable(IDC_SELECT_PATH, true);
}

void CaptureTypePage::OnSelectPath()
{
    // Picks up the edits first, since the write to the controls below refreshes the whole page and
    // would otherwise undo them. Text that is not a number is replaced there by the last factor
    // taken.
    DoDataExchange(DataDirection::ToMembers);
    std::string chosen;
    // Without a folder dialog set, this acts like a cancel.
    if (askFolder && askFolder(m_Settings.capture.m_Path, &chosen))
        m_Settings.capture.m_Path = FolderSetting(chosen);
    m_strPath = m_Settings.capture.m_Path;
    DoDataExchange(DataDirection::ToControls);
    m_Settings.capture.m_CompressionFactor = m_nCompressionFactor;
}

void CaptureTypePage::OnKillFocus()
{
    // The operator was told about a bad factor while typing it; a second message on leaving the
    // page would only repeat it.
    DoDataExchange(DataDirection::ToMembers, false);
}

void CaptureTypePage::OnClose()
{
    DoDataExchange(DataDirection::ToMembers, false);
    // The field may hold 2 or 300 at this point, as the exchange takes a number before checking
    // its range.
    m_Settings.capture.m_CompressionFactor = LimitFactor(m_nCompressionFactor);
    m_Settings.capture.m_JpgFileName = m_strFixedFileName;
}
