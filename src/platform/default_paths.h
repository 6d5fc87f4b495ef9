// Platform choices of file places, chosen in CMake: default_paths_posix.cpp or
// default_paths_windows.cpp.
#pragma once

#include <string>

// The folder stills go to unless the settings name another, ending with a path separator: the
// user's pictures folder: $XDG_PICTURES_DIR, else ~/Pictures, on POSIX systems; the Pictures
// known folder on Windows (C:\ when the system names none).
std::string DefaultPicturesFolder();

// The name of the fixed still file in that folder: "Orbel Vistrel.JPG" on POSIX systems, where
// file managers know a file by its extension; "Orbel Vistrel" on Windows, as it has always been.
std::string DefaultStillFileName();

// Where the settings key is kept, for command-line help: lines of text, each to be indented.
std::string SettingsPlaceText();

// The characters that separate path components: "/" on POSIX systems, "\" and "/" on Windows.
const char* PathSeparators();
