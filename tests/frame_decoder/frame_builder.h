// Hand-made camera frames for tests: a frame is built from explicit coefficient blocks and
// entropy-coded with the standard Huffman tables, so a test controls every coefficient.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct FrameRecipe {
    int width = 16;
    int height = 8;
    uint16_t lumaQuant[64];    // natural order
    uint16_t chromaQuant[64];  // natural order
    bool withQuantTables = true;
    // Segments placed between SOI and the frame header, each complete with marker and length.
    std::vector<std::vector<uint8_t>> extraSegments;
    // Coefficients (natural order) of block `block` (0 Y left, 1 Y right, 2 Cb, 3 Cr) of MCU
    // `mcu` in band `band`. Unset blocks are all zero.
    std::function<void(int band, int mcu, int block, int16_t* coefficients)> blocks;
};

FrameRecipe DefaultFrameRecipe(int width, int height, uint16_t quantValue = 1);

// SOI, extra segments, DQT (when asked), SOF0, SOS, entropy data, EOI.
std::vector<uint8_t> BuildFrame(const FrameRecipe& recipe);

// A complete marker segment: marker, big-endian length (payload + 2), payload.
std::vector<uint8_t> Segment(int marker, const std::vector<uint8_t>& payload);

// Offset of the first entropy-coded byte (just after the scan header), or 0.
size_t EntropyStart(const std::vector<uint8_t>& frame);
