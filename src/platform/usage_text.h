// Command-line help laid out in two columns: an option (or a name) and what it does, every
// description starting in the same column, so that all the tables of one --help line up.
#pragma once

#include <string>
#include <vector>

struct UsageRow {
    std::string name;  // "--camera=BACKEND", "  model=N", "ORBEL_VISTREL_CAMERA"
    std::string text;  // what it is; '\n' starts a further line in the same column
};

// The column every description starts in (counted from 0).
constexpr size_t USAGE_TEXT_COLUMN = 26;

// The rows, each indented by two spaces; a name that leaves less than two spaces before the
// column puts its description on the next line.
std::string UsageTable(const std::vector<UsageRow>& rows);

// Each line of `text` indented by two spaces (a paragraph under a heading).
std::string Indented(const std::string& text);
