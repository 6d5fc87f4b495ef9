// The camera's power-on tone table.
#include "camera_front/picture_settings.h"

#include <cmath>

void BuildPowerOnToneTable(uint8_t table[256])
{
    // The ends stay at 0 and 255 while midtones rise: 64 becomes 101.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1.0 / SCENE_GAMMA)));
}
