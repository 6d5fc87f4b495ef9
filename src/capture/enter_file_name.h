// The "Enter file Name" dialog without widgets: the folder and file type shown,
// the name typed for one still. OK with an empty name does nothing; a name that could leave
// the folder is refused with a message; a name whose file exists is taken only when the
// operator chooses to replace it. The Qt dialog is ui/enter_file_name_dialog.h.
#pragma once

#include <string>

#include "platform/dialog_controls.h"

// Control names of the dialog (CDialogEnterFileName.ui).
constexpr ControlName IDC_ENTER_FILE_NAME{"fileNameEdit"};
constexpr ControlName IDC_ENTER_PATH{"pathEdit"};  // read-only
constexpr ControlName IDC_ENTER_TYPE_LABEL{"fileTypeLabel"};
constexpr ControlName IDC_ENTER_FILE_TYPE{"fileTypeEdit"};  // read-only

class EnterFileName {
public:
    EnterFileName(DialogControls& controls, Notifier& notifier);

    // Set by the caller before the dialog runs.
    int m_nFileType = 0;    // 0 clipboard, 1 JPG, 2 BMP
    std::string m_strPath;  // edit IDC_ENTER_PATH
    // Read by the caller after OK: the name without its extension.
    std::string m_strFileName;  // edit IDC_ENTER_FILE_NAME
    std::string m_strFileType;  // edit IDC_ENTER_FILE_TYPE

    bool OnInitDialog();
    // True when the dialog is to close with OK. A name whose file (m_strPath + name + the type's
    // extension) exists asks REPLACE_QUESTION first; Cancel keeps the dialog open with the name
    // as typed.
    bool OnOK();
    void DoDataExchange(DataDirection direction);

    static constexpr const char* CAPTION = "Enter file Name";
    // The question before an existing file is replaced: the file's path, then this line.
    static constexpr const char* REPLACE_QUESTION = "This file already exists. Do you want to replace it?";
    static constexpr const char* REPLACE_BUTTON = "Replace";

private:
    DialogControls& m_Controls;
    Notifier& m_Notifier;
};
