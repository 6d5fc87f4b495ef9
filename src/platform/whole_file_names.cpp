// The temporary files' names of whole-file replacement.
#include "whole_file_names.h"

#include <cctype>

namespace {

// Temporary names are a base name, the infix and a suffix of letters and digits. TempPrefix and
// TempSuffix make the parts, and the two tests recognise a name by its length, infix and suffix
// characters alone, without touching the file. The base is cut so that the whole name stays within
// MAX_NAME_BYTES.
constexpr const char* TEMP_INFIX = ".tmp-";
constexpr size_t TEMP_INFIX_BYTES = 5;
constexpr size_t MAX_NAME_BYTES = 255;
constexpr size_t MAX_TEMP_BASE_BYTES = MAX_NAME_BYTES - TEMP_INFIX_BYTES - TEMP_SUFFIX_LETTERS;

bool LettersAndDigits(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(text[i])) == 0)
            return false;
    return true;
}

}  // namespace

std::string TempPrefix(const std::string& baseName)
{
    return baseName.substr(0, MAX_TEMP_BASE_BYTES) + TEMP_INFIX;
}

std::string TempSuffix(uint64_t seed)
{
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t counter = 0;
    // The counter gives a different start on every call, even when the seed has not changed
    // between two attempts.
    uint64_t v = seed ^ (++counter * 0x9E3779B97F4A7C15ull);
    std::string out;
    for (size_t i = 0; i < TEMP_SUFFIX_LETTERS; ++i) {
        out.push_back(LETTERS[v % (sizeof LETTERS - 1)]);
        v /= sizeof LETTERS - 1;
        v ^= v << 13;
    }
    return out;
}

bool IsTemporaryOf(const std::string& name, const std::string& prefix)
{
    return name.size() == prefix.size() + TEMP_SUFFIX_LETTERS && name.compare(0, prefix.size(), prefix) == 0 &&
           LettersAndDigits(name, prefix.size());
}

bool IsAnyTemporary(const std::string& name)
{
    // At least one byte must come before the infix; this check also keeps the subtractions below
    // from wrapping round.
    if (name.size() < 1 + TEMP_INFIX_BYTES + TEMP_SUFFIX_LETTERS)
        return false;
    const size_t suffix = name.size() - TEMP_SUFFIX_LETTERS;
    return name.compare(suffix - TEMP_INFIX_BYTES, TEMP_INFIX_BYTES, TEMP_INFIX) == 0 && LettersAndDigits(name, suffix);
}
