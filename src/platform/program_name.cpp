// The program's name for its lines on standard error.
#include "platform/program_name.h"

#include <atomic>
#include <cstdio>

namespace {

// Holds one process-wide name pointer that SayMessageBox puts in front of each line it prints.
std::atomic<const char*> g_ProgramName{"orbel-vistrel"};

}  // namespace

const char* ProgramName()
{
    return g_ProgramName.load(std::memory_order_relaxed);
}

void SetProgramName(const char* name)
{
    // Only the pointer is stored, not the text; relaxed order publishes no other writes, so the
    // characters must already be in place.
    g_ProgramName.store(name, std::memory_order_relaxed);
}

void SayMessageBox(const std::string& text, const std::string& caption)
{
    if (caption.empty() || caption == PRODUCT_NAME)
        std::fprintf(stderr, "%s: %s\n", ProgramName(), text.c_str());
    else
        std::fprintf(stderr, "%s: %s: %s\n", ProgramName(), caption.c_str(), text.c_str());
    std::fflush(stderr);
}
