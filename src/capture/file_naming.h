// File names of stills: the BMP name derived from the fixed name, the operator's name from the
// "Enter file Name" dialog (checked so it can never leave the chosen folder) and the file it
// names, the folder kept from "Select Path", and the file type texts.
#pragma once

#include <string>

// Capture types (the "Capture Type" setting).
constexpr int CAPTURE_CLIPBOARD = 0;
constexpr int CAPTURE_JPG = 1;
constexpr int CAPTURE_BMP = 2;

// "Clipboard", "JPG", "BMP" for capture types 0, 1, 2; "Undefined" for any other.
const char* FileTypeText(int captureType);

// The name without its extension: everything from the last "." of the last path component on
// is removed; a component without "." stays whole. "/stills/badge.JPG" gives "/stills/badge",
// "/stills.old/photo" stays "/stills.old/photo".
std::string WithoutExtension(const std::string& path);

// The BMP file for the fixed name: its extension replaced by ".BMP" (added when it has none).
std::string BmpFileName(const std::string& fixedName);

// Checking a name typed into "Enter file Name".
enum class FileNameCheck {
    Empty,     // nothing typed: the dialog stays open without a message
    Refused,   // the dialog stays open and tells the operator REFUSED_FILE_NAME_TEXT
    Accepted,  // *name holds the name without its extension
};
// A name is refused when it holds a path separator ("/" or "\"), "..", a control character, or
// when it would be longer than a file name may be once its extension (4 bytes) is appended
// (MAX_FILE_NAME_BYTES), or when nothing is left once the typed extension is dropped.
FileNameCheck CheckOperatorFileName(const std::string& typed, std::string* name);
constexpr int MAX_FILE_NAME_BYTES = 255;
constexpr const char* REFUSED_FILE_NAME_TEXT =
    "Please enter a file name without folders, \"..\" or control characters (at most 251 characters).";

// The file of an operator-entered name: the folder directly in front (nothing inserted, so the
// folder setting ends with a separator) and ".JPG" or ".BMP" by the capture type (2 BMP, else JPG).
std::string UserStillFileName(const std::string& folder, const std::string& name, int captureType);

// The "Path" setting for a folder chosen with "Select Path": the folder ending with a path
// separator (one is added when it has none), as the setting has always been stored; "" stays "".
std::string FolderSetting(const std::string& chosenFolder);
