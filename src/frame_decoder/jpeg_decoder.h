// Decoder for the camera's video frames: baseline JPEG, 8-bit, three components (ids 1..3),
// Y sampled 2x1 and Cb, Cr 1x1, the standard Huffman tables of ITU-T T.81 Annex K (no DHT
// segment), no restart interval. Anything else is refused. The decoded image goes to one of four
// output layouts (pixel_convert.h), or to Y, Cb and Cr planes (JpegDecodeImagePlanar).
//
// Per frame: JpegDecodeHeader, then JpegDecodeImage with the same data still valid. A decoder
// keeps its work buffer, quantisation tables and component records between frames, so a frame
// without a DQT segment reuses the previous tables. Decoding allocates nothing once the work
// buffer has grown to the widest frame seen.
//
// Hostile input is expected: no frame, however malformed, makes the decoder read past the data
// it was given or write past its work buffer or the caller's output (see JpegDecodeImage).
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame_decoder/routine_levels.h"

struct JpegDecoder;

// Inverse DCT of one block in place: 64 signed 16-bit coefficients in natural order in, 8 x 8
// output bytes (row by row, level-shifted and clamped) out over the first 64 bytes of the block.
using JpegIdctRoutine = void (*)(int16_t* block, const uint16_t* quantTable);
// Packs one decoded MCU (four 128-byte slots: Y left, Y right, Cb, Cr) into 8 output rows.
using JpegBlockPacker = void (*)(const uint8_t* mcu, uint8_t* out, int stride);
// Packs every MCU of band `band` (8 image rows) from the work buffer into the output image.
using JpegBandWriter = void (*)(const JpegDecoder* decoder, int band, uint8_t* output);
// The row writer type and the routine levels (JPEG_SIMD_*, JpegBestSimdLevel): routine_levels.h.

// One component entry of the frame header with the table classes of the scan header.
struct JpegComponent {
    int id = 0;
    int h = 0;           // horizontal sampling factor
    int v = 0;           // vertical sampling factor (recorded, not used for decoding)
    int quantTable = 0;  // 0..3
    int dcClass = 0;     // 0 luminance tables, otherwise chrominance tables
    int acClass = 0;
};

// The decoder's record, one per decoder. Plain data, created and destroyed only through the
// functions below; tests read the geometry fields.
struct JpegDecoder {
    JpegIdctRoutine idct = nullptr;
    JpegBlockPacker packer = nullptr;
    JpegBandWriter bandWriter = nullptr;
    JpegRowWriter rowWriter = nullptr;  // the output type's row writer at simdLevel
    int simdLevel = 0;
    int outputType = 0;             // 1..4, see pixel_convert.h
    int bitsPerPixel = 0;           // 16 for types 1 and 2, 24 for types 3 and 4
    int imageSize = 0;              // bytes: bitsPerPixel x width x height / 8
    int rowStride = 0;              // bytes: bitsPerPixel x width / 8
    const uint8_t* data = nullptr;  // compressed frame, borrowed for one header+image call pair
    int dataLength = 0;
    int scanHeaderPos = 0;  // position of the scan header's length field; 0 until one is seen
    int entropyStart = 0;   // scanHeaderPos + 12
    int height = 0;
    int width = 0;
    int blocksPerMcu = 0;     // sum of the horizontal factors (4 for the camera's layout)
    int mcusPerBand = 0;      // width x 2 / 8 / blocksPerMcu
    uint8_t* work = nullptr;  // one band of MCUs, 512 bytes each (four 128-byte block slots)
    int workSize = 0;
    int componentCount = 0;
    JpegComponent components[3];
    uint16_t quant[4][64] = {};  // natural (row-major) order
    // Bit reader. The buffer is 64 bits wide and left-aligned; it holds the same bit sequence a
    // 32-bit reader would and only refills less often.
    int bitPos = 0;
    uint64_t bitBuffer = 0;
    int bitCount = 0;
    int dcPredictor[3] = {};
    // Set by a successful JpegDecodeHeader, cleared by any failed one: JpegDecodeImage only
    // decodes a frame whose header parsed completely.
    bool headerReady = false;
    // Set by JpegDecodeImage: true when the entropy data held the bits of every block, false
    // when it ran out and the rest of the image was decoded from zero bits (a cut frame).
    bool imageComplete = false;
};

// Band writers (the JpegBandWriter of the output types): band b of the work buffer into the output
// image with the decoder's packer, top-down (types 1, 2) or bottom-up (types 3, 4).
void WriteBandTopDown(const JpegDecoder* decoder, int band, uint8_t* output);
void WriteBandBottomUp(const JpegDecoder* decoder, int band, uint8_t* output);

// Result codes.
constexpr int JPEG_OK = 0;
constexpr int JPEG_FAILED = 1;  // bad frame, no memory, null decoder, output too small
constexpr int JPEG_BAD_OUTPUT_TYPE = 2;

// Creates a decoder for output type 1..4 (`reserved` is 0). Returns 0 and fills *handle; 1 when
// memory is exhausted (handle left null); 2 for another output type (handle cleared).
int JpegDecoderCreate(JpegDecoder** handle, int outputType, int reserved);

// Parses the frame up to its scan header. Returns 0 with *width and *height set (either pointer
// may be null) and the work buffer sized for the frame; 1 for a frame the decoder does not
// accept or that ends before its scan header. The data must stay valid until JpegDecodeImage.
int JpegDecodeHeader(JpegDecoder* decoder, const unsigned char* data, int length, int* width, int* height);

// Decodes the scan found by the last JpegDecodeHeader into `output`. `outputCapacity` is the
// size of `output` in bytes: a frame whose image (decoder->imageSize bytes) does not fit is
// refused with 1 and the output is not touched, as it is when the last header failed. Truncated
// entropy data decode as zero bits. Only whole bands of 8 rows are written. Returns 0 when the
// image was decoded.
int JpegDecodeImage(JpegDecoder* decoder, unsigned char* output, size_t outputCapacity);

// Decodes like JpegDecodeImage, but into a planar 4:2:2 frame whatever the output type: the Y
// plane (width x height bytes), then the Cb and the Cr plane ((width / 2) x height bytes each),
// rows top first. `outputCapacity` must hold the three planes.
int JpegDecodeImagePlanar(JpegDecoder* decoder, unsigned char* output, size_t outputCapacity);

// Limits the decoder to routine level `level` (JPEG_SIMD_*), or to JpegBestSimdLevel() when that
// is lower; a new decoder runs at the best level. Returns the level now in use, -1 without a
// decoder. Tests and the fuzz harness use it to run each level.
int JpegDecoderSetSimdLevel(JpegDecoder* decoder, int level);

// Frees the decoder and clears the handle. Returns 1 when the handle holds no decoder.
int JpegDecoderDestroy(JpegDecoder** handle);
