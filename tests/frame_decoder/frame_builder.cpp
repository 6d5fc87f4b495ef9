// Baseline entropy coding with the standard tables (ITU-T T.81 F.1.2) for test frames.
#include "frame_builder.h"

#include "frame_decoder/jpeg_tables.h"

namespace {

// Builds a complete baseline JPEG from a recipe. The standard tables are expanded into codes
// looked up by symbol, and one BitWriter collects the bits of the whole scan, because blocks do
// not end on byte boundaries. EncodeBlock codes one block and leaves its DC value as the predictor
// for the next block of the same component. Huffman tables are not written, so a decoder must
// already have the standard ones.
struct Code {
    uint16_t bits = 0;
    int length = 0;
};

// Canonical codes (Annex C) of a table, indexed by symbol.
std::vector<Code> Codes(const HuffTableDefinition& recipe)
{
    // A symbol the table lacks keeps length 0, for which Put writes nothing. Coefficients must
    // therefore fit the standard tables: AC within +-1023, DC differences within +-2047.
    std::vector<Code> codes(256);
    int code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int n = 0; n < recipe.counts[len - 1]; ++n, ++k, ++code)
            codes[recipe.symbols[k]] = {static_cast<uint16_t>(code), len};
        // The next length continues from the following code with a zero appended: after a single
        // 2-bit code 00, code is 1 and becomes 2, so 3-bit codes start at 010.
        code <<= 1;
    }
    return codes;
}

class BitWriter {
public:
    void Put(uint32_t bits, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            m_Byte = static_cast<uint8_t>((m_Byte << 1) | ((bits >> i) & 1));
            if (++m_Count == 8)
                Flush();
        }
    }
    std::vector<uint8_t> Finish()
    {
        // Pads the last byte with 1 bits until Flush resets the count; data already on a byte
        // boundary gets no padding.
        while (m_Count != 0)
            Put(1, 1);
        return m_Out;
    }

private:
    void Flush()
    {
        m_Out.push_back(m_Byte);
        // A zero byte after each 0xFF of data keeps a decoder from taking it for a marker.
        if (m_Byte == 0xFF)
            m_Out.push_back(0x00);
        m_Byte = 0;
        m_Count = 0;
    }
    std::vector<uint8_t> m_Out;
    uint8_t m_Byte = 0;
    int m_Count = 0;
};

int Category(int v)
{
    int a = v < 0 ? -v : v;
    int s = 0;
    while (a != 0) {
        ++s;
        a >>= 1;
    }
    return s;
}

void PutValue(BitWriter& w, int v, int s)
{
    if (s == 0)
        return;
    // A negative value goes out as v + 2^s - 1, so its top bit is 0: with s = 3, 5 is 101 and -5
    // is 010.
    const int bits = v < 0 ? v + (1 << s) - 1 : v;
    w.Put(static_cast<uint32_t>(bits), s);
}

void EncodeBlock(BitWriter& w, const int16_t* coef, int& predictor, const std::vector<Code>& dc,
                 const std::vector<Code>& ac)
{
    const int diff = coef[0] - predictor;
    predictor = coef[0];
    const int s = Category(diff);
    w.Put(dc[s].bits, dc[s].length);
    PutValue(w, diff, s);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int v = coef[ZIG_ZAG[k]];
        if (v == 0) {
            ++run;
            continue;
        }
        // 0xF0 stands for 16 zeros and is written only once a nonzero value follows: a run of 35
        // gives two of these codes and leaves a run of 3.
        while (run > 15) {
            w.Put(ac[0xF0].bits, ac[0xF0].length);
            run -= 16;
        }
        const int size = Category(v);
        const int rs = (run << 4) | size;
        w.Put(ac[rs].bits, ac[rs].length);
        PutValue(w, v, size);
        run = 0;
    }
    if (run > 0)
        w.Put(ac[0].bits, ac[0].length);
}

}  // namespace

FrameRecipe DefaultFrameRecipe(int width, int height, uint16_t quantValue)
{
    FrameRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    for (int i = 0; i < 64; ++i)
        recipe.lumaQuant[i] = recipe.chromaQuant[i] = quantValue;
    return recipe;
}

std::vector<uint8_t> Segment(int marker, const std::vector<uint8_t>& payload)
{
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> s = {static_cast<uint8_t>(marker >> 8), static_cast<uint8_t>(marker),
                              static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

std::vector<uint8_t> BuildFrame(const FrameRecipe& recipe)
{
    std::vector<uint8_t> out = {0xFF, 0xD8};
    for (const auto& seg : recipe.extraSegments)
        out.insert(out.end(), seg.begin(), seg.end());
    if (recipe.withQuantTables) {
        std::vector<uint8_t> dqt;
        for (int t = 0; t < 2; ++t) {
            const uint16_t* table = t == 0 ? recipe.lumaQuant : recipe.chromaQuant;
            // One entry above 255 makes its whole table 16-bit. The choice is made per table, so
            // one segment can hold both widths.
            bool wide = false;
            for (int i = 0; i < 64; ++i)
                wide = wide || table[i] > 255;
            dqt.push_back(static_cast<uint8_t>((wide ? 0x10 : 0) | t));
            for (int k = 0; k < 64; ++k) {
                const uint16_t v = table[ZIG_ZAG[k]];
                if (wide)
                    dqt.push_back(static_cast<uint8_t>(v >> 8));
                dqt.push_back(static_cast<uint8_t>(v));
            }
        }
        const auto seg = Segment(0xFFDB, dqt);
        out.insert(out.end(), seg.begin(), seg.end());
    }
    const auto sof = Segment(0xFFC0, {8, static_cast<uint8_t>(recipe.height >> 8), static_cast<uint8_t>(recipe.height),
                                      static_cast<uint8_t>(recipe.width >> 8), static_cast<uint8_t>(recipe.width), 3, 1,
                                      0x21, 0, 2, 0x11, 1, 3, 0x11, 1});
    out.insert(out.end(), sof.begin(), sof.end());
    const auto sos = Segment(0xFFDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    out.insert(out.end(), sos.begin(), sos.end());

    const auto dcY = Codes(STANDARD_DC_LUMA);
    const auto acY = Codes(STANDARD_AC_LUMA);
    const auto dcC = Codes(STANDARD_DC_CHROMA);
    const auto acC = Codes(STANDARD_AC_CHROMA);
    BitWriter w;
    int pred[3] = {0, 0, 0};
    // Rounded up: a height of 484 gives 61 bands, the last one partly outside the picture.
    const int bands = (recipe.height + 7) / 8;
    const int mcus = (recipe.width + 15) / 16;
    for (int b = 0; b < bands; ++b) {
        for (int m = 0; m < mcus; ++m) {
            for (int k = 0; k < 4; ++k) {
                int16_t coef[64] = {};
                if (recipe.blocks)
                    recipe.blocks(b, m, k, coef);
                // Both Y blocks share predictor 0; Cb and Cr share code tables but keep separate
                // predictors, 1 and 2.
                const int comp = k < 2 ? 0 : k - 1;
                EncodeBlock(w, coef, pred[comp], comp == 0 ? dcY : dcC, comp == 0 ? acY : acC);
            }
        }
    }
    const auto entropy = w.Finish();
    out.insert(out.end(), entropy.begin(), entropy.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

size_t EntropyStart(const std::vector<uint8_t>& frame)
{
    // SOI has no length field, so the walk over segment lengths starts after it.
    size_t pos = 2;
    while (pos + 4 <= frame.size()) {
        const size_t length = (frame[pos + 2] << 8) | frame[pos + 3];
        if (frame[pos] == 0xFF && frame[pos + 1] == 0xDA)
            return pos + 2 + length;
        pos += 2 + length;
    }
    return 0;
}
