// Two-column command-line help.
#include "platform/usage_text.h"

// Builds each row from `line`, which holds either the padded name or a blank indent, and adds one
// stretch of the description per pass. A name of 22 characters still fits (2 + 22 + 2 = 26); one
// of 23 gets a line of its own.
std::string UsageTable(const std::vector<UsageRow>& rows)
{
    const std::string indent(USAGE_TEXT_COLUMN, ' ');
    std::string out;
    for (const UsageRow& row : rows) {
        std::string line = "  " + row.name;
        if (line.size() + 2 > USAGE_TEXT_COLUMN) {
            out += line + "\n";
            line = indent;
        } else {
            line.resize(USAGE_TEXT_COLUMN, ' ');
        }
        size_t start = 0;
        while (true) {
            const size_t end = row.text.find('\n', start);
            out += line + row.text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
            if (end == std::string::npos)
                break;
            start = end + 1;
            line = indent;
        }
    }
    return out;
}

// Each line of `text` indented by two spaces.
std::string Indented(const std::string& text)
{
    std::string out;
    size_t start = 0;
    // Text that ends in '\n' gains no blank line after it, and empty text gives an empty result.
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out += "  " + text.substr(start, end - start) + "\n";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}
