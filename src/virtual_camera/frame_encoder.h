// Encodes pictures as the camera's compressed frames: baseline JPEG, component ids 1..3, Y
// sampled 2x1 and Cb, Cr 1x1, the standard Huffman tables with their DHT segments removed, no
// restart markers. Used by the virtual camera and by tests and benchmarks that need frames.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Quantisation tables in natural (row-major) order.
struct FrameQuantTables {
    uint16_t luma[64];
    uint16_t chroma[64];
};

// Encodes `rgb` (width x height, 3 bytes per pixel R, G, B, top row first) at a libjpeg quality
// of 1..100. Returns an empty vector when the encoder fails.
std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, int quality);

// The same with explicit quantisation tables (entries 1..255).
std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables);

// Encodes camera-layout frames into a caller's buffer that keeps its capacity from frame to
// frame. One compressor and its memory live as long as the encoder, so a live stream of one
// size allocates nothing once the first frame is out.
class CameraFrameEncoder {
public:
    CameraFrameEncoder();
    ~CameraFrameEncoder();
    CameraFrameEncoder(const CameraFrameEncoder&) = delete;
    CameraFrameEncoder& operator=(const CameraFrameEncoder&) = delete;

    // Encodes `rgb` into *out (resized; its capacity is reused). False when the encoder fails.
    bool Encode(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables, std::vector<uint8_t>* out);

private:
    struct Compressor;
    std::unique_ptr<Compressor> m_Compressor;
};

// The same as StripHuffmanTables, in place: nothing is allocated.
bool StripHuffmanTablesInPlace(std::vector<uint8_t>& jpeg);

// Removes every DHT segment before the scan; returns false when the data is not a JPEG stream
// of well-formed segments.
bool StripHuffmanTables(std::vector<uint8_t>& jpeg);
