// Camera state: property defaults, the resolution table, the quantisation and tone tables the
// link computes for the camera, and the programming sequence run right after open.
#include "camera_link/camera_link.h"

// ---- Tables --------------------------------------------------------------------------------

// Indexed by row; ends with a row of width 0.
const ResolutionEntry RESOLUTION_TABLE[] = {
    {160, 120, 1},    {176, 144, 2},    {240, 180, 3},    {320, 240, 4},  {352, 288, 5},
    {640, 480, 6},    {800, 600, 7},    {1024, 768, 8},   {1280, 960, 9}, {1280, 1024, 10},
    {1600, 1200, 11}, {2048, 1536, 12}, {2560, 1920, 13}, {0, 0, 0},
};

namespace {

// The luminance and chrominance quantisation tables of ITU-T T.81 Annex K (K.1, K.2), in
// zig-zag order, each entry doubled: entry i of the table sent for quality q is
// base[i] x (100 - q) / 100 (0 becomes 1), so quality 50 sends the standard tables.
constexpr uint16_t QUANT_BASE[128] = {
    // luminance
    32,
    22,
    24,
    28,
    24,
    20,
    32,
    28,
    26,
    28,
    36,
    34,
    32,
    38,
    48,
    80,
    52,
    48,
    44,
    44,
    48,
    98,
    70,
    74,
    58,
    80,
    116,
    102,
    122,
    120,
    114,
    102,
    112,
    110,
    128,
    144,
    184,
    156,
    128,
    136,
    174,
    138,
    110,
    112,
    160,
    218,
    162,
    174,
    190,
    196,
    206,
    208,
    206,
    124,
    154,
    226,
    242,
    224,
    200,
    240,
    184,
    202,
    206,
    198,
    // chrominance
    34,
    36,
    36,
    48,
    42,
    48,
    94,
    52,
    52,
    94,
    198,
    132,
    112,
    132,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
    198,
};

}  // namespace

// Gamma curves for the tone table, indexed [curve G1..G4][input]. Each rises from 0 to 255
// through the camera's reference points (first six entries, and the values at 64, 128 and 192)
// along a smooth monotone curve.
const uint8_t GAMMA_TABLES[4][256] = {
    // G1
    {
        0,   3,   6,   9,   13,  14,  15,  16,  18,  19,  20,  21,  23,  24,  25,  27,  28,  30,  31,  33,  34,  36,
        37,  39,  40,  42,  44,  45,  47,  49,  50,  52,  54,  55,  57,  59,  60,  62,  64,  65,  67,  68,  70,  72,
        73,  75,  77,  78,  80,  81,  83,  84,  86,  87,  89,  90,  92,  93,  94,  96,  97,  98,  100, 101, 102, 103,
        104, 105, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
        127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 140, 141, 142, 143, 144, 145, 146, 147,
        147, 148, 149, 150, 151, 152, 153, 154, 154, 155, 156, 157, 158, 159, 160, 160, 161, 162, 163, 164, 165, 166,
        166, 167, 168, 169, 170, 171, 171, 172, 173, 174, 175, 176, 176, 177, 178, 179, 180, 180, 181, 182, 183, 184,
        184, 185, 186, 187, 188, 188, 189, 190, 191, 191, 192, 193, 194, 195, 195, 196, 197, 198, 198, 199, 200, 201,
        201, 202, 203, 204, 204, 205, 206, 206, 207, 208, 209, 209, 210, 211, 212, 212, 213, 214, 214, 215, 216, 217,
        217, 218, 219, 219, 220, 221, 221, 222, 223, 223, 224, 225, 225, 226, 227, 227, 228, 229, 229, 230, 231, 231,
        232, 233, 233, 234, 235, 235, 236, 237, 237, 238, 239, 239, 240, 241, 241, 242, 243, 243, 244, 244, 245, 246,
        246, 247, 248, 248, 249, 250, 250, 251, 252, 252, 253, 254, 254, 255,
    },
    // G2
    {
        0,   4,   9,   13,  18,  22,  25,  28,  30,  33,  36,  39,  41,  44,  46,  49,  51,  54,  56,  58,  61,  63,
        65,  67,  69,  72,  74,  76,  78,  80,  82,  84,  85,  87,  89,  91,  93,  94,  96,  98,  99,  101, 103, 104,
        106, 107, 109, 110, 112, 113, 115, 116, 117, 119, 120, 121, 122, 124, 125, 126, 127, 129, 130, 131, 132, 133,
        134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 151, 152, 153, 154,
        155, 156, 156, 157, 158, 159, 159, 160, 161, 162, 162, 163, 164, 165, 165, 166, 167, 167, 168, 169, 169, 170,
        171, 172, 172, 173, 174, 174, 175, 176, 176, 177, 178, 178, 179, 180, 180, 181, 182, 182, 183, 184, 184, 185,
        186, 186, 187, 188, 188, 189, 190, 190, 191, 192, 192, 193, 194, 194, 195, 196, 196, 197, 197, 198, 199, 199,
        200, 200, 201, 202, 202, 203, 204, 204, 205, 205, 206, 206, 207, 208, 208, 209, 209, 210, 211, 211, 212, 212,
        213, 213, 214, 215, 215, 216, 216, 217, 217, 218, 219, 219, 220, 220, 221, 221, 222, 223, 223, 224, 224, 225,
        225, 226, 226, 227, 228, 228, 229, 229, 230, 230, 231, 231, 232, 232, 233, 233, 234, 234, 235, 235, 236, 236,
        237, 238, 238, 239, 239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247, 247, 248,
        248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
    },
    // G3
    {
        0,   8,   17,  26,  35,  43,  47,  50,  54,  58,  61,  64,  67,  71,  74,  77,  79,  82,  85,  88,  90,  93,
        95,  97,  100, 102, 104, 106, 108, 110, 112, 114, 116, 117, 119, 121, 122, 124, 125, 127, 128, 129, 131, 132,
        133, 135, 136, 137, 138, 139, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
        157, 158, 159, 160, 161, 162, 163, 163, 164, 165, 166, 167, 168, 169, 169, 170, 171, 172, 172, 173, 174, 175,
        175, 176, 177, 177, 178, 179, 179, 180, 181, 181, 182, 182, 183, 184, 184, 185, 185, 186, 187, 187, 188, 188,
        189, 189, 190, 191, 191, 192, 192, 193, 193, 194, 195, 195, 196, 196, 197, 197, 198, 198, 199, 200, 200, 201,
        201, 202, 202, 203, 203, 204, 205, 205, 206, 206, 207, 207, 208, 208, 209, 209, 210, 210, 211, 211, 212, 212,
        213, 213, 214, 214, 215, 215, 216, 216, 217, 217, 217, 218, 218, 219, 219, 220, 220, 221, 221, 222, 222, 222,
        223, 223, 224, 224, 225, 225, 226, 226, 226, 227, 227, 228, 228, 229, 229, 230, 230, 230, 231, 231, 232, 232,
        233, 233, 233, 234, 234, 235, 235, 235, 236, 236, 237, 237, 238, 238, 238, 239, 239, 239, 240, 240, 241, 241,
        241, 242, 242, 243, 243, 243, 244, 244, 245, 245, 245, 246, 246, 246, 247, 247, 248, 248, 248, 249, 249, 250,
        250, 250, 251, 251, 251, 252, 252, 253, 253, 253, 254, 254, 255, 255,
    },
    // G4
    {
        0,   10,  21,  31,  42,  53,  57,  61,  65,  69,  73,  77,  80,  83,  87,  90,  93,  96,  99,  102, 105, 107,
        110, 112, 115, 117, 119, 121, 123, 125, 127, 129, 131, 133, 134, 136, 138, 139, 141, 142, 143, 145, 146, 147,
        148, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 163, 164, 165, 166, 167, 168, 169,
        170, 171, 172, 172, 173, 174, 175, 176, 176, 177, 178, 179, 179, 180, 181, 181, 182, 183, 183, 184, 185, 185,
        186, 187, 187, 188, 188, 189, 189, 190, 190, 191, 192, 192, 193, 193, 194, 194, 195, 195, 196, 196, 197, 197,
        198, 198, 198, 199, 199, 200, 200, 201, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206, 206, 206, 207, 207,
        208, 208, 209, 209, 210, 210, 211, 211, 212, 212, 212, 213, 213, 214, 214, 215, 215, 215, 216, 216, 217, 217,
        217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 221, 222, 222, 222, 223, 223, 224, 224, 224, 225, 225, 226,
        226, 226, 227, 227, 227, 228, 228, 229, 229, 229, 230, 230, 230, 231, 231, 232, 232, 232, 233, 233, 234, 234,
        234, 235, 235, 235, 236, 236, 237, 237, 237, 238, 238, 238, 239, 239, 239, 240, 240, 241, 241, 241, 242, 242,
        242, 243, 243, 243, 244, 244, 245, 245, 245, 246, 246, 246, 247, 247, 247, 248, 248, 248, 249, 249, 250, 250,
        250, 251, 251, 251, 252, 252, 252, 253, 253, 254, 254, 254, 255, 255,
    },
};

// Walks the rows in table order and remembers the code of the last one that fits. Stopping at the
// first misfit is enough because neither width nor height falls from one row to the next; a new
// row must keep that order. A limit of 1280 x 960 gives 9, since row 10 is too tall, and a limit
// of 0 gives 0, which is no row's code.
int BestResolutionCode(int maxWidth, int maxHeight)
{
    int best = 0;
    for (const ResolutionEntry* row = RESOLUTION_TABLE; row->width != 0; ++row) {
        if (row->width > maxWidth || row->height > maxHeight)
            break;
        best = row->code;
    }
    return best;
}

// Scales the doubled base by (100 - quality) percent, rounding down, so a higher quality gives
// smaller steps and less loss. For quality 75 the first luminance entry is 32 x 25 / 100 = 8 and
// the second 22 x 25 / 100 = 5. The first 64 results are luminance and the last 64 chrominance,
// both still in zig-zag order.
void BuildQuantTables(int quality, uint16_t entries[128])
{
    if (quality > 100)
        quality = 100;
    for (int i = 0; i < 128; ++i) {
        const int v = QUANT_BASE[i] * (100 - quality) / 100;
        // At quality 100 the product is 0 throughout, and a JPEG quantiser step must be at least
        // 1. The largest base is 242, so for qualities 0 to 100 the result also fits in one byte.
        entries[i] = static_cast<uint16_t>(v == 0 ? 1 : v);
    }
}

// Composes two mappings for each input: the knee set by `level`, then a blend of neighbouring
// gamma curves set by `curve`, looked up at the knee's output. Neither argument may be negative,
// as just the upper end is clamped here; the stored fields that SendToneTable passes are unsigned.
void BuildToneTable(int level, int curve, uint8_t table[256])
{
    if (level > 255)
        level = 255;
    if (curve > 255)
        curve = 255;
    const int a = level / 2;
    // t is the knee's output at input 64: 64 for level 0, 191 for level 255. The lower piece
    // climbs from 0 to t, the upper one from t towards 256, with 86 / 256 approximating the third
    // that the upper line's offset needs.
    const int t = a + 64;
    for (int i = 0; i < 256; ++i) {
        // Knee: a steeper start for a higher tone level; the identity for level 0.
        int v = i < 64 ? (4 * t * i) / 256 : (256 - t) * i / 192 + (4 * t - 256) * 86 / 256;
        // The upper piece can overshoot: at level 255 and input 255 its two terms are 86 and 170,
        // which add up to 256. The clamp keeps v a valid index into the 256-entry curves.
        if (v > 255)
            v = 255;
        const int g1 = GAMMA_TABLES[0][v];
        const int g2 = GAMMA_TABLES[1][v];
        const int g3 = GAMMA_TABLES[2][v];
        const int g4 = GAMMA_TABLES[3][v];
        int out;
        // The curve number picks a pair of curves and the distance between them in 64ths.
        // Neighbouring branches meet at 64, 128 and 192, so the result does not jump there. With
        // level 0, input 64 and curve 70, G1 gives 102 and G2 gives 132, so out is 102 + 30 x 6 /
        // 64 = 104. Curve 255 stops one 64th short of G4.
        if (curve == 0)
            out = v;
        else if (curve <= 64)
            out = v + (g1 - v) * curve / 64;
        else if (curve <= 128)
            out = g1 + (g2 - g1) * (curve - 64) / 64;
        else if (curve <= 192)
            out = g2 + (g3 - g2) * (curve - 128) / 64;
        else
            out = g3 + (g4 - g3) * (curve - 192) / 64;
        // A blend of two values from 0 to 255 stays in that range, so the cast loses nothing.
        table[i] = static_cast<uint8_t>(out);
    }
}

// ---- Defaults and start-up programming -----------------------------------------------------

void CameraLink::StoreModeDefaults()
{
    CameraModeRecord& m = m_State.mode;
    // Replaces the whole record first, so fields not set below, such as r48, r15 and toneLevel, do
    // not carry over from an earlier session. This touches memory alone; ProgramCameraAtOpen sends
    // what is stored at that moment, so the defaults have to be in place before it runs.
    m = CameraModeRecord{};
    m.r01 = 1;
    m.param2 = 125;
    m.r05 = 125;
    // Half the standard tables: the base holds them doubled, and 75 leaves a quarter of the base.
    m.quality = 75;
    m.command = 125;
    m.r09 = 1;
    m.format = FORMAT_RGB565;
    // Between G1 and G2, 6/64 of the way from G1.
    m.toneCurve = 70;
    m.param1 = 125;
    m.windowMarker = 1;
    m.r35 = 125;
    m.r36 = 125;
    m.r37 = 256;
    m.r02 = 1;
    m.scale = 1;
}

// Rebuilds both tables from the stored quality and sends them as one 256-byte block to register
// 25, so a new quality must be stored before the call. The result is that of ChannelWriteBlock,
// which SetPropertyById takes as success when it is 0.
int CameraLink::SendQuantTables()
{
    uint16_t entries[128];
    BuildQuantTables(m_State.mode.quality, entries);
    uint8_t bytes[256];
    for (int i = 0; i < 128; ++i) {
        // Low byte first, split by hand so the layout does not depend on the host's byte order: an
        // entry of 8 goes out as 08 00.
        bytes[2 * i] = static_cast<uint8_t>(entries[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(entries[i] >> 8);
    }
    return ChannelWriteBlock(25, bytes, sizeof bytes);
}

// Level and curve end up in a single table, so a change of either one rebuilds and sends the whole
// of it, one byte per input value, to register 13.
int CameraLink::SendToneTable()
{
    uint8_t table[256];
    BuildToneTable(m_State.mode.toneLevel, m_State.mode.toneCurve, table);
    return ChannelWriteBlock(13, table, sizeof table);
}

// Learns the sensor's size, then sends the stored mode to the camera. The link must already count
// as open, because the CameraSetProperty calls below are refused when IsOpen is false. Write
// results are not looked at, so the caller learns of no failure here.
void CameraLink::ProgramCameraAtOpen()
{
    CameraModeRecord& m = m_State.mode;
    // Sensor size; a failed read leaves 0, after which no size fits.
    uint16_t value = 0;
    // Later size requests are checked against these two limits: with 0 stored, SetBoundedSize
    // refuses a size above 0 and SelectResolution finds no row.
    m.maxWidth = ChannelReadRegister(33, &value) == 0 ? value : 0;
    value = 0;
    m.maxHeight = ChannelReadRegister(34, &value) == 0 ? value : 0;
    m.bestResolution = static_cast<uint16_t>(BestResolutionCode(m.maxWidth, m.maxHeight));

    // The register numbers repeat those in the PROPERTIES table, so a change of one has to be made
    // in both places.
    ChannelWriteRegister(1, m.r01);
    ChannelWriteRegister(5, m.r05);
    ChannelWriteRegister(48, m.r48);
    ChannelWriteRegister(4, m.param2);
    SendQuantTables();
    ChannelWriteRegister(7, m.command);
    ChannelWriteRegister(9, m.r09);
    ChannelWriteRegister(15, m.r15);
    SendToneTable();
    ChannelWriteRegister(17, m.r17);
    ChannelWriteRegister(18, m.r18);
    ChannelWriteRegister(19, m.r19);
    ChannelWriteRegister(20, m.r20);
    // The setters of PROP_PARAM1, PROP_R35, PROP_R36, PROP_R37 (gated by PROP_R01) and PROP_R02.
    CameraSetProperty(PROP_PARAM1, m.param1, 4);
    // Through the setter the value is stored again unchanged and then written to the register its
    // table row names. The size of 4 plays no part for a property id.
    CameraSetProperty(PROP_R35, m.r35, 4);
    CameraSetProperty(PROP_R36, m.r36, 4);
    // With r01 at its default of 1 this call is refused, and register 37 keeps what the camera
    // has.
    CameraSetProperty(PROP_R37, m.r37, 4);
    CameraSetProperty(PROP_R02, m.r02, 4);
    // Registers 21 and 46 have no row in PROPERTIES; their start value is fixed here.
    ChannelWriteRegister(21, 0);
    ChannelWriteRegister(46, 0);
}
