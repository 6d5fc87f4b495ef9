// The names of whole_file.h's temporary files, the same on every system: "<name>.tmp-" and six
// letters or digits, with the file's own name cut short where the whole would be longer than a
// name may be (255 bytes). Used by the POSIX and the Windows replacement only.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t TEMP_SUFFIX_LETTERS = 6;

// The temporary files' name for the file named `baseName`, up to their random letters.
std::string TempPrefix(const std::string& baseName);

// Six letters and digits from `seed` and a per-process counter, different between calls (not a
// secret: the file is created exclusively, and a name taken by someone else just makes the caller
// pick another).
std::string TempSuffix(uint64_t seed);

// `name` is a temporary file of the file whose temporary files start with `prefix`.
bool IsTemporaryOf(const std::string& name, const std::string& prefix);

// `name` is a temporary file of some file: "<at least one character>.tmp-" and six letters or
// digits.
bool IsAnyTemporary(const std::string& name);
