// UTF-8 texts to and from the UTF-16 of Windows' wide calls. Windows only: the platform bindings
// and the framing assistant's loader use it.
#pragma once

#include <string>

std::wstring WideFromUtf8(const std::string& text);
// `text` ends with a zero; null gives an empty text.
std::string Utf8FromWide(const wchar_t* text);
