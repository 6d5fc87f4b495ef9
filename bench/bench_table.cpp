// Rows of the summary table, appended one line each (tab-separated) to $ORBEL_BENCH_TABLE.
#include "bench_table.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Columns: measure, ours, reference, ratio, target, verdict.
void AppendRow(const std::string& measure, const std::string& ours, const std::string& reference,
               const std::string& ratio, const std::string& target, bool met)
{
    const char* path = std::getenv("ORBEL_BENCH_TABLE");
    if (path == nullptr || *path == '\0')
        return;
    // Append mode keeps the rows that earlier calls wrote; a file that cannot be opened drops the
    // row silently.
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\n", measure.c_str(), ours.c_str(), reference.c_str(), ratio.c_str(),
                 target.c_str(), met ? "met" : "MISSED");
    std::fclose(f);
}

// `format` must take exactly one double, and text beyond 63 characters is cut; an empty `unit`
// adds no trailing space.
std::string Format(const char* format, double value, const std::string& unit)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return unit.empty() ? std::string(text) : std::string(text) + " " + unit;
}

}  // namespace

void AddBenchRatioRow(const std::string& measure, double ours, double reference, const std::string& unit,
                      double maxRatio)
{
    // A reference of zero or less shows ratio 0.00, which would pass the limit, so the verdict
    // below also requires reference > 0.
    const double ratio = reference > 0 ? ours / reference : 0;
    // The verdict uses the unrounded ratio: 200.4 against 100 with maxRatio 2.0 prints 2.00 but is
    // MISSED.
    AppendRow(measure, Format("%.1f", ours, unit), Format("%.1f", reference, unit), Format("%.2f", ratio, ""),
              Format("<= %.2f", maxRatio, ""), reference > 0 && ratio <= maxRatio);
}

void AddBenchLimitRow(const std::string& measure, double value, const std::string& unit, double limit)
{
    // The dashes fill the reference and ratio columns, keeping six fields per row.
    AppendRow(measure, Format("%.1f", value, unit), "-", "-", Format("<= %.0f", limit, unit), value <= limit);
}
