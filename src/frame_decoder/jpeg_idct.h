// The accurate integer inverse DCT of the frame decoder (the Loeffler-Ligtenberg-Moschytz
// factorisation with 13-bit constants and 2 extra bits of precision in the column pass) with
// dequantisation folded in. Every multiplication by a constant takes its
// variable operand as a signed 16-bit value; results go through the range-limit table.
//
// All routines give identical bytes for every input: the scalar one follows the arithmetic
// step by step, the SSE2 one does eight columns or rows at once, the AVX2 one the same for two
// blocks at once. Only the low 16 bits of a
// dequantised coefficient and of a column-pass result can reach the output (every later use is a
// 16-bit multiplication operand or ends up in bits 18..27 of the row sum, which the 10-bit
// range-limit index reads), so 16-bit lanes lose nothing.
#pragma once

#include <cstdint>

#include "frame_decoder/jpeg_tables.h"

// Block: 64 signed 16-bit coefficients in natural order; the 8 x 8 output bytes overwrite its
// first 64 bytes, row by row.
void IdctIslowScalar(int16_t* block, const uint16_t* quantTable);
#if defined(__SSE2__)
void IdctIslowSse2(int16_t* block, const uint16_t* quantTable);
// The SSE2 routine writing its 8 x 8 bytes to `out`, rows `stride` bytes apart; the coefficients
// are only read.
void IdctIslowSse2ToRows(const int16_t* coef, const uint16_t* quantTable, uint8_t* out, int stride);
// Two blocks at once (AVX2; call only when IdctHasAvx2()): block A's 64 coefficients at `coef`,
// block B's right after them, each with its own table and output rows (same stride). Gives the
// bytes of the SSE2 routine for each block.
void IdctIslowAvx2Pair(const int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                       uint8_t* outB, int stride);
// The same, then the 128 coefficients set to zero (the decoder's buffer stays zero between MCUs).
void IdctIslowAvx2PairAndClear(int16_t* coef, const uint16_t* quantA, const uint16_t* quantB, uint8_t* outA,
                               uint8_t* outB, int stride);
#endif
// True when this CPU runs the AVX2 routine.
bool IdctHasAvx2();

// The routine the decoder uses: the fastest one this build has.
void IdctIslow(int16_t* block, const uint16_t* quantTable);

// A block with only its DC coefficient set: both passes take their zero shortcuts and every
// output byte is the same.
void IdctDcOnly(int16_t* block, const uint16_t* quantTable);
// That byte, for a DC coefficient and its quantisation table entry: the column pass gives
// dc x quant x 4 (kept to 32 bits), the row pass descales by 5 bits into the range-limit table.
inline uint8_t IdctDcValue(int16_t dc, uint16_t quant)
{
    const int64_t product = static_cast<int64_t>(dc) * static_cast<int16_t>(quant);
    const int32_t ws = static_cast<int32_t>(static_cast<uint32_t>(product * 4));
    return RANGE_LIMIT[RANGE_LIMIT_CENTRE + (((int64_t{ws} + 16) >> 5) & 1023)];
}
