// The "Enter file Name" dialog's handlers.
#include "capture/enter_file_name.h"

#include <filesystem>

#include "capture/file_naming.h"
#include "platform/dialog_exchange.h"

EnterFileName::EnterFileName(DialogControls& controls, Notifier& notifier) : m_Controls(controls), m_Notifier(notifier)
{
}

void EnterFileName::DoDataExchange(DataDirection direction)
{
    ExchangeText(m_Controls, IDC_ENTER_PATH, m_strPath, direction);
    ExchangeText(m_Controls, IDC_ENTER_FILE_NAME, m_strFileName, direction);
    ExchangeText(m_Controls, IDC_ENTER_FILE_TYPE, m_strFileType, direction);
}

bool EnterFileName::OnInitDialog()
{
    m_strFileType = FileTypeText(m_nFileType);
    DoDataExchange(DataDirection::ToControls);
    return true;
}

bool EnterFileName::OnOK()
{
    DoDataExchange(DataDirection::ToMembers);
    std::string name;
    switch (CheckOperatorFileName(m_strFileName, &name)) {
    case FileNameCheck::Empty:
        return false;
    case FileNameCheck::Refused:
        // The name must not choose another folder or a device; the dialog stays open.
        m_Notifier.MessageBox(REFUSED_FILE_NAME_TEXT, CAPTION);
        m_Controls.SetFocus(IDC_ENTER_FILE_NAME);
        return false;
    case FileNameCheck::Accepted:
        break;
    }
    // A badge photo under this name must not be lost by a slip: anything at the name (a file, a
    // link) is replaced only when the operator says so.
    const std::string file = UserStillFileName(m_strPath, name, m_nFileType);
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, error)) &&
        !m_Notifier.Ask(file + "\n" + REPLACE_QUESTION, CAPTION, REPLACE_BUTTON, "Cancel")) {
        m_Controls.SetFocus(IDC_ENTER_FILE_NAME);
        return false;
    }
    m_strFileName = name;
    return true;
}
