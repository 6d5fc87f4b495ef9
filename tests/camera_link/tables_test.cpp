// Resolution choice, quantisation tables, tone tables and the camera model table.
#include <gtest/gtest.h>

#include <vector>

#include "camera_link/camera_link.h"
#include "camera_link/camera_models.h"

namespace {

// The bring-up finds a camera's row by its model code and everything else by the stored type:
// a code or a type listed twice would hand one camera another's capabilities.
TEST(CameraModels, EveryCodeAndTypeLeadsBackToItsRow)
{
    for (const CameraModel& row : CAMERA_MODELS) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(&CameraModelOf(row.type), &row);
        for (int i = 0; i < row.codeCount; ++i) {
            const ModelCode& code = row.codes[static_cast<size_t>(i)];
            EXPECT_EQ(&CameraModelOfCode(code.code), &row) << "code " << code.code;
            EXPECT_EQ(ModelCodeHasFlash(code.code), code.hasFlash) << "code " << code.code;
        }
    }
}

// Every flash level a model with start-up bands can hold falls in a band: the tops rise and the
// last one is the highest level.
TEST(CameraModels, FlashBandTopsCoverEveryLevel)
{
    for (const CameraModel& row : CAMERA_MODELS) {
        if (!row.startUpBand)
            continue;
        SCOPED_TRACE(row.name);
        for (size_t band = 1; band < row.bandTops.size(); ++band)
            EXPECT_LT(row.bandTops[band - 1], row.bandTops[band]) << "band " << band + 1;
        EXPECT_EQ(row.bandTops.back(), FLASH_LEVEL_MAX);
    }
}

TEST(CameraTables, BestResolution)
{
    struct Case {
        int w, h, code;
    };
    for (const Case c : {Case{1280, 1024, 10}, Case{1280, 960, 9}, Case{640, 480, 6}, Case{100, 100, 0},
                         Case{2560, 1920, 13}, Case{176, 120, 1}, Case{65535, 65535, 13}})
        EXPECT_EQ(BestResolutionCode(c.w, c.h), c.code) << c.w << "x" << c.h;
}

TEST(CameraTables, QuantisationTablesByQuality)
{
    uint16_t t[128];
    BuildQuantTables(100, t);
    EXPECT_EQ(std::vector<uint16_t>(t, t + 128), std::vector<uint16_t>(128, 1));
    BuildQuantTables(50, t);
    EXPECT_EQ(std::vector<uint16_t>(t, t + 4), (std::vector<uint16_t>{16, 11, 12, 14}));
    EXPECT_EQ(t[64], 17);  // chrominance starts at entry 64
    EXPECT_EQ(t[127], 99);
    BuildQuantTables(75, t);
    EXPECT_EQ(std::vector<uint16_t>(t, t + 4), (std::vector<uint16_t>{8, 5, 6, 7}));
    BuildQuantTables(0, t);
    EXPECT_EQ(t[0], 32);
    std::vector<uint16_t> limited(128), hundred(128);
    BuildQuantTables(150, limited.data());
    BuildQuantTables(100, hundred.data());
    EXPECT_EQ(limited, hundred);
    BuildQuantTables(99, t);  // entries that would round to 0 become 1
    for (uint16_t v : t)
        EXPECT_GE(v, 1);
}

TEST(CameraTables, GammaCurvesPassTheirReferencePoints)
{
    const int starts[4][6] = {
        {0, 3, 6, 9, 13, 14}, {0, 4, 9, 13, 18, 22}, {0, 8, 17, 26, 35, 43}, {0, 10, 21, 31, 42, 53}};
    const int samples[4][3] = {{102, 163, 213}, {132, 183, 222}, {155, 199, 230}, {168, 206, 232}};
    for (int g = 0; g < 4; ++g) {
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(GAMMA_TABLES[g][i], starts[g][i]);
        EXPECT_EQ(GAMMA_TABLES[g][64], samples[g][0]);
        EXPECT_EQ(GAMMA_TABLES[g][128], samples[g][1]);
        EXPECT_EQ(GAMMA_TABLES[g][192], samples[g][2]);
        EXPECT_EQ(GAMMA_TABLES[g][255], 255);
        for (int i = 0; i < 255; ++i)
            ASSERT_LE(GAMMA_TABLES[g][i], GAMMA_TABLES[g][i + 1]) << "G" << g + 1 << " at " << i;
    }
}

TEST(CameraTables, ToneTables)
{
    uint8_t t[256];
    BuildToneTable(0, 0, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    BuildToneTable(0, 64, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], GAMMA_TABLES[0][i]);
    BuildToneTable(0, 300, t);  // limited to 255: 63/64 of the way from G3 to G4
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], GAMMA_TABLES[2][i] + (GAMMA_TABLES[3][i] - GAMMA_TABLES[2][i]) * 63 / 64);
    BuildToneTable(0, 32, t);  // halfway from the identity to G1, truncated toward zero
    EXPECT_EQ(t[64], 64 + (102 - 64) * 32 / 64);
    // A tone level lifts the knee: level 128 (a = 64, t = 128) doubles the first 64 inputs.
    BuildToneTable(128, 0, t);
    EXPECT_EQ(t[10], 20);
    EXPECT_EQ(t[63], 126);
    EXPECT_EQ(t[64], (256 - 128) * 64 / 192 + (512 - 256) * 86 / 256);
    EXPECT_EQ(t[255], 255);  // limited
}

}  // namespace
