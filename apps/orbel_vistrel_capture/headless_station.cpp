// Controls, notifier and window services of the headless station.
#include "headless_station.h"
#include "platform/program_name.h"

#include <cstdio>

const MemoryControls::Control& MemoryControls::Find(ControlName name) const
{
    static const Control none;
    const auto it = m_Controls.find(name.View());
    return it == m_Controls.end() ? none : it->second;
}

void StderrNotifier::MessageBox(const std::string& text, const std::string& caption)
{
    ++messages;
    SayMessageBox(text, caption);
}

void HeadlessHost::GetScreenSize(int* width, int* height) const
{
    // No screen: a size that leaves the stored window position as it is.
    *width = 1920;
    *height = 1080;
}
