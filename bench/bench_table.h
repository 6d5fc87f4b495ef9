// The summary table `make bench` prints at its end. Each benchmark executable adds its rows to
// the file named by the environment variable ORBEL_BENCH_TABLE (nothing happens when it is unset,
// so a benchmark run by hand prints only its own output); scripts/print-bench-table prints them.
#pragma once

#include <string>

// A measure compared with a reference measured in the same run: the ratio ours / reference must
// be at most `maxRatio`. Times in microseconds unless `unit` says otherwise.
void AddBenchRatioRow(const std::string& measure, double ours, double reference, const std::string& unit,
                      double maxRatio);

// A measure with a limit of its own and no reference: `value` must be at most `limit`.
void AddBenchLimitRow(const std::string& measure, double value, const std::string& unit, double limit);
