// Constant tables of the frame decoder: zig-zag order, the range-limit table and the standard
// Huffman tables of ITU-T T.81 Annex K in a lookup form.
#pragma once

#include <cstdint>

// Zig-zag position -> natural (row-major) index. 16 extra entries of 63 let a run that goes
// past the end of the block be indexed without a bounds check before it is refused.
extern const uint8_t ZIG_ZAG[64 + 16];

// Range-limit table: 256 zeros, the identity 0..255,
// 384 entries of 255, 384 zeros, then 0..127 (1408 bytes). The inverse DCT indexes it from
// RANGE_LIMIT_CENTRE (identity start + 128) with a 10-bit masked index, which adds the +128 level
// shift and clamps to 0..255.
constexpr int RANGE_LIMIT_SIZE = 1408;
extern uint8_t RANGE_LIMIT[RANGE_LIMIT_SIZE];
constexpr int RANGE_LIMIT_CENTRE = 256 + 128;
void BuildRangeLimitTable();

// Huffman lookup for one standard table. Codes of up to HUFF_FAST_BITS bits decode in one
// lookup of the next HUFF_FAST_BITS bits of the stream; longer codes (up to 16 bits) go through
// the canonical-code limits.
constexpr int HUFF_FAST_BITS = 11;

struct HuffLookup {
    // (code length << 8) | symbol, or 0 when the code is longer than HUFF_FAST_BITS.
    uint16_t fast[1 << HUFF_FAST_BITS];
    // AC tables only: when a code and its extra bits fit in HUFF_FAST_BITS bits together,
    // (value << 16) | (run << 8) | total bits; the value is the extended coefficient (0 for the
    // 16-zero run). End of block reads as a run of 64. 0 for codes that need the slow path.
    int32_t fastAc[1 << HUFF_FAST_BITS];
    // Codes of length l, left-aligned to 16 bits, are below limit[l]; limit[17] is a sentinel.
    uint32_t limit[18];
    // Symbol index of a code of length l = code + offset[l].
    int offset[17];
    uint8_t symbols[256];
};

// Luminance (class 0) and chrominance (class 1) tables.
extern const HuffLookup DC_TABLES[2];
extern const HuffLookup AC_TABLES[2];

// The Annex K tables as counts per code length (1..16) and symbols, for tests and encoders.
struct HuffTableDefinition {
    uint8_t counts[16];
    uint8_t symbols[162];
    int symbolCount;
};
extern const HuffTableDefinition STANDARD_DC_LUMA, STANDARD_DC_CHROMA, STANDARD_AC_LUMA, STANDARD_AC_CHROMA;
