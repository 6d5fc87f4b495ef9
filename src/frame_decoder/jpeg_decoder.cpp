// JPEG frame decoder: header parsing, entropy decoding and the accurate integer inverse DCT.
#include "frame_decoder/jpeg_decoder.h"

#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame_decoder/jpeg_idct.h"
#include "frame_decoder/jpeg_tables.h"
#include "frame_decoder/pixel_convert.h"

namespace {

constexpr int MCU_BYTES = 512;   // four 128-byte block slots
constexpr int SLOT_BYTES = 128;  // 64 coefficients of 16 bits

// ---- Byte reading --------------------------------------------------------------------------

inline int ReadU16(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

// ---- Marker segments (ITU-T T.81 B.2) ------------------------------------------------------

// B.2.2 frame header. `seg` points at the length field; `length` is that field.
bool ParseFrameHeader(JpegDecoder* d, const uint8_t* seg, int length)
{
    // Exactly the camera's layout: 8-bit, three components 1..3, Y 2x1, Cb and Cr 1x1.
    if (length != 17 || seg[2] != 8 || seg[7] != 3)
        return false;
    const int height = ReadU16(seg + 3);
    const int width = ReadU16(seg + 5);
    static constexpr int SAMPLING[3] = {0x21, 0x11, 0x11};
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = seg + 8 + 3 * c;
        if (e[0] != c + 1 || e[1] != SAMPLING[c] || e[2] > 3)
            return false;
    }
    d->height = height;
    d->width = width;
    d->componentCount = 3;
    d->blocksPerMcu = 0;
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = seg + 8 + 3 * c;
        JpegComponent& comp = d->components[c];
        comp.id = e[0];
        comp.h = e[1] >> 4;
        comp.v = e[1] & 15;
        comp.quantTable = e[2];
        d->blocksPerMcu += comp.h;
    }
    d->mcusPerBand = d->width * 2 / 8 / d->blocksPerMcu;
    return true;
}

// B.2.4.1 quantisation tables: entries arrive in zig-zag order and are stored in natural order.
bool ParseQuantTables(JpegDecoder* d, const uint8_t* seg, int length)
{
    int pos = 2;
    while (pos < length) {
        const int pq = seg[pos] >> 4;
        const int tq = seg[pos] & 3;
        ++pos;
        const int entryBytes = pq == 0 ? 1 : 2;
        if (pos + 64 * entryBytes > length)
            return false;
        for (int k = 0; k < 64; ++k) {
            const int v = entryBytes == 1 ? seg[pos + k] : ReadU16(seg + pos + 2 * k);
            d->quant[tq][ZIG_ZAG[k]] = static_cast<uint16_t>(v);
        }
        pos += 64 * entryBytes;
    }
    return true;
}

// B.2.3 scan header: three components in frame order, Y with table class 0, Cb and Cr with 1.
bool ParseScanHeader(JpegDecoder* d, const uint8_t* seg, int length, int segPos)
{
    d->scanHeaderPos = segPos;
    d->entropyStart = segPos + 12;
    static constexpr uint8_t TABLE_SELECTORS[3] = {0x00, 0x11, 0x11};
    if (length != 12 || d->componentCount != 3 || seg[2] != d->componentCount)
        return false;
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = seg + 3 + 2 * c;
        if (e[0] != c + 1 || e[1] != TABLE_SELECTORS[c])
            return false;
        d->components[c].dcClass = e[1] >> 4;
        d->components[c].acClass = e[1] & 15;
    }
    return true;
}

// ---- Bit reader (F.2.2.5) ------------------------------------------------------------------

// Local copy of the decoder's bit reader, kept in registers during a band.
struct BitReader {
    const uint8_t* data;
    int length;
    int pos;
    uint64_t buffer;  // left-aligned; bits below `count` are zero
    int count;
    int64_t padding;  // zero bits shifted in past the end of the data

    // Tops the buffer up to at least 56 bits. 0xFF 0x00 gives 0xFF; 0xFF followed by any other
    // byte is a marker, consumed with nothing appended; past the end zeros are shifted in.
    inline void Refill()
    {
        while (count < 56) {
            if (pos + 8 <= length) {
                uint64_t v;
                std::memcpy(&v, data + pos, 8);
                // Fast path: eight bytes at once unless one of them is 0xFF.
                const uint64_t inv = ~v;
                if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) == 0) {
                    v = __builtin_bswap64(v);
                    const int take = (63 - count) >> 3;
                    v &= ~0ull << (64 - 8 * take);
                    buffer |= v >> count;
                    pos += take;
                    count += 8 * take;
                    return;
                }
            }
            SlowByte();
        }
    }

    void SlowByte()
    {
        if (pos >= length) {
            count += 8;  // zeros
            padding += 8;
            return;
        }
        const uint8_t b = data[pos];
        if (b != 0xFF) {
            buffer |= static_cast<uint64_t>(b) << (56 - count);
            count += 8;
            ++pos;
            return;
        }
        if (pos + 1 < length && data[pos + 1] == 0x00) {
            buffer |= 0xFFull << (56 - count);
            count += 8;
            pos += 2;
            return;
        }
        pos += 2;  // a marker (or a lone 0xFF at the very end): skipped, nothing appended
        if (pos > length)
            pos = length;
    }

    inline unsigned Peek(int n) const { return static_cast<unsigned>(buffer >> (64 - n)); }

    inline void Skip(int n)
    {
        buffer <<= n;
        count -= n;
    }

    // n extra bits (1..16) extended to a signed value (F.2.2.1).
    inline int ReceiveExtend(int n)
    {
        const int bits = static_cast<int>(Peek(n));
        Skip(n);
        return bits < (1 << (n - 1)) ? bits - (1 << n) + 1 : bits;
    }

    // One Huffman symbol (F.2.2.3); an invalid code reads as symbol 0 after 16 bits.
    inline int DecodeSymbol(const HuffLookup& t)
    {
        const unsigned fast = t.fast[Peek(HUFF_FAST_BITS)];
        if (fast != 0) {
            Skip(static_cast<int>(fast >> 8));
            return fast & 0xFF;
        }
        const unsigned code16 = Peek(16);
        int len = HUFF_FAST_BITS + 1;
        while (code16 >= t.limit[len])
            ++len;
        if (len > 16) {
            Skip(16);
            return 0;
        }
        const int index = static_cast<int>(code16 >> (16 - len)) + t.offset[len];
        Skip(len);
        return t.symbols[index & 0xFF];
    }
};

// ---- Block decoding (F.2.2) ----------------------------------------------------------------

// Decodes one block's coefficients into `block` (zeroed beforehand). Returns true when only the
// DC coefficient can be non-zero, which lets the caller skip the inverse DCT's arithmetic.
__attribute__((always_inline)) inline bool DecodeBlock(BitReader& br, int16_t* block, int& predictor,
                                                       const HuffLookup& dc, const HuffLookup& ac)
{
    br.Refill();
    const int s = br.DecodeSymbol(dc);
    int diff = 0;
    if (s != 0)
        diff = br.ReceiveExtend(s > 16 ? 16 : s);
    // Wrapping add: hostile data may push the predictor anywhere, it must not overflow.
    predictor = static_cast<int>(static_cast<unsigned>(predictor) + static_cast<unsigned>(diff));
    block[0] = static_cast<int16_t>(predictor);

    bool dcOnly = true;
    for (int k = 1; k < 64;) {
        if (br.count < 32)
            br.Refill();
        const int32_t fast = ac.fastAc[br.Peek(HUFF_FAST_BITS)];
        if (fast != 0) {
            br.Skip(fast & 63);  // total bits (the shift takes its count modulo 64: no mask needed)
            k += (fast >> 8) & 0xFF;
            if (k > 63)
                break;  // end of block, or a run past the end of the block
            block[ZIG_ZAG[k]] = static_cast<int16_t>(fast >> 16);
            dcOnly = false;  // (a 16-zero run may clear it too: the full transform gives the same bytes)
            ++k;
            continue;
        }
        const int rs = br.DecodeSymbol(ac);
        const int run = rs >> 4;
        const int size = rs & 15;
        if (rs == 0)
            break;  // end of block
        k += run;
        if (k > 63)
            break;
        const int value = size != 0 ? br.ReceiveExtend(size) : 0;
        block[ZIG_ZAG[k]] = static_cast<int16_t>(value);
        if (value != 0)
            dcOnly = false;
        ++k;
    }
    return dcOnly;
}

}  // namespace

// ---- Band writers -------------------------------------------------------------------------

void WriteBandTopDown(const JpegDecoder* decoder, int band, uint8_t* output)
{
    const int stride = decoder->rowStride;
    uint8_t* bandStart = output + static_cast<size_t>(stride) * 8 * band;
    for (int m = 0; m < decoder->mcusPerBand; ++m)
        decoder->packer(decoder->work + MCU_BYTES * m, bandStart + 32 * m, stride);
}

void WriteBandBottomUp(const JpegDecoder* decoder, int band, uint8_t* output)
{
    const int stride = decoder->rowStride;
    uint8_t* bandStart = output + decoder->imageSize - static_cast<size_t>(band + 1) * 8 * stride;
    uint8_t* topRow = bandStart + static_cast<size_t>(7) * stride;
    for (int m = 0; m < decoder->mcusPerBand; ++m)
        decoder->packer(decoder->work + MCU_BYTES * m, topRow + 48 * m, -stride);
}

// ---- Entry points --------------------------------------------------------------------------

namespace {

// What each output type needs of the scalar level: its MCU packer, the band writer for its row
// order, and its pixel size.
struct OutputTypeRoutines {
    int outputType;
    JpegBlockPacker packer;
    JpegBandWriter bandWriter;
    int bitsPerPixel;
};
constexpr OutputTypeRoutines OUTPUT_TYPES[] = {
    {JPEG_OUTPUT_YCBYCR, PackMcuYCbYCr, WriteBandTopDown, 16},
    {JPEG_OUTPUT_CBYCRY, PackMcuCbYCrY, WriteBandTopDown, 16},
    {JPEG_OUTPUT_BGR, PackMcuBgr, WriteBandBottomUp, 24},
    {JPEG_OUTPUT_RGB, PackMcuRgb, WriteBandBottomUp, 24},
};

}  // namespace

int JpegDecoderCreate(JpegDecoder** handle, int outputType, int reserved)
{
    (void)reserved;
    if (handle == nullptr)
        return JPEG_FAILED;
    *handle = nullptr;
    const OutputTypeRoutines* routines = nullptr;
    for (const OutputTypeRoutines& type : OUTPUT_TYPES)
        if (type.outputType == outputType)
            routines = &type;
    if (routines == nullptr)
        return JPEG_BAD_OUTPUT_TYPE;
    JpegDecoder* d = new (std::nothrow) JpegDecoder{};
    if (d == nullptr)
        return JPEG_FAILED;
    BuildRangeLimitTable();
    d->idct = IdctIslow;
    d->packer = routines->packer;
    d->bandWriter = routines->bandWriter;
    d->bitsPerPixel = routines->bitsPerPixel;
    d->outputType = outputType;
    JpegDecoderSetSimdLevel(d, JpegBestSimdLevel());
    *handle = d;
    return JPEG_OK;
}

namespace {

// The segments from the start of image up to and including the scan header: they follow each
// other directly, a marker, then a length that counts itself. Only a frame header, quantisation
// tables, the scan header and application or comment segments may come; the scan header ends
// the walk.
bool ReadMarkerSegments(JpegDecoder* d, const uint8_t* data, int length)
{
    int pos = 2;
    bool scanSeen = false;
    while (!scanSeen) {
        if (pos + 4 > length)
            return false;
        const int marker = ReadU16(data + pos);
        const int segPos = pos + 2;
        const int segLength = ReadU16(data + segPos);
        if (segLength < 2 || segPos + segLength > length)
            return false;
        const uint8_t* seg = data + segPos;
        bool ok = true;
        switch (marker) {
        case 0xFFC0:
            ok = ParseFrameHeader(d, seg, segLength);
            break;
        case 0xFFDB:
            ok = ParseQuantTables(d, seg, segLength);
            break;
        case 0xFFDA:
            ok = ParseScanHeader(d, seg, segLength, segPos);
            scanSeen = true;
            break;
        case 0xFFE0:
        case 0xFFE1:
        case 0xFFFE:
            break;
        default:  // DHT, DRI, other frame types, SOI, EOI, anything else
            ok = false;
            break;
        }
        if (!ok)
            return false;
        pos = segPos + segLength;
        if (!scanSeen && pos >= length)
            return false;
    }
    return d->width != 0 && d->height != 0;  // not a scan without any frame header
}

// The output image's size and row stride; false when the image would not fit in an int.
bool SetOutputGeometry(JpegDecoder* d)
{
    const int64_t imageSize = int64_t{d->bitsPerPixel} * d->width * d->height / 8;
    if (imageSize > std::numeric_limits<int>::max())
        return false;
    d->imageSize = static_cast<int>(imageSize);
    d->rowStride = d->bitsPerPixel * d->width / 8;
    return true;
}

// One band of MCUs; grown when a wider frame arrives, never shrunk.
bool ReserveWorkBuffer(JpegDecoder* d)
{
    const int needed = d->width * 32;
    if (d->work != nullptr && d->workSize >= needed)
        return true;
    delete[] d->work;
    d->workSize = 0;
    // 16 spare bytes keep a partial last MCU slot inside the buffer for any width.
    d->work = new (std::nothrow) uint8_t[static_cast<size_t>(needed) + 16]();
    if (d->work == nullptr)
        return false;
    d->workSize = needed;
    return true;
}

}  // namespace

int JpegDecodeHeader(JpegDecoder* d, const unsigned char* data, int length, int* width, int* height)
{
    if (d == nullptr)
        return JPEG_FAILED;
    d->data = data;
    d->dataLength = length;
    d->scanHeaderPos = 0;
    d->headerReady = false;
    if (data == nullptr || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return JPEG_FAILED;
    if (!ReadMarkerSegments(d, data, length) || !SetOutputGeometry(d) || !ReserveWorkBuffer(d))
        return JPEG_FAILED;
    if (width != nullptr)
        *width = d->width;
    if (height != nullptr)
        *height = d->height;
    d->headerReady = true;
    return JPEG_OK;
}

namespace {

// ---- Scan decoding -------------------------------------------------------------------------

// Tables of the three components for one scan.
struct ScanTables {
    const uint16_t* q[3];
    const HuffLookup* dc[3];
    const HuffLookup* ac[3];
};

ScanTables TablesOf(const JpegDecoder* d)
{
    ScanTables t{};
    for (int c = 0; c < 3; ++c) {
        t.q[c] = d->quant[d->components[c].quantTable];
        t.dc[c] = &DC_TABLES[d->components[c].dcClass != 0];
        t.ac[c] = &AC_TABLES[d->components[c].acClass != 0];
    }
    return t;
}

// Where one band's three planes go: the top-left sample of each and the row distances.
struct BandPlanes {
    uint8_t* y;
    uint8_t* cb;
    uint8_t* cr;
    int yStride;
    int cStride;
};

// The reference level: each MCU's four blocks decoded into their 128-byte slots of the work
// buffer (zeroed first) and transformed in place.
void DecodeBandToSlots(JpegDecoder* d, BitReader& br, const ScanTables& t, JpegIdctRoutine idct)
{
    std::memset(d->work, 0, static_cast<size_t>(d->mcusPerBand) * MCU_BYTES);
    static constexpr int COMPONENT_OF_SLOT[4] = {0, 0, 1, 2};
    for (int m = 0; m < d->mcusPerBand; ++m) {
        uint8_t* mcu = d->work + static_cast<size_t>(m) * MCU_BYTES;
        for (int slot = 0; slot < 4; ++slot) {
            const int c = COMPONENT_OF_SLOT[slot];
            int16_t* block = reinterpret_cast<int16_t*>(mcu + slot * SLOT_BYTES);
            if (DecodeBlock(br, block, d->dcPredictor[c], *t.dc[c], *t.ac[c]))
                IdctDcOnly(block, t.q[c]);
            else
                idct(block, t.q[c]);
        }
    }
}

// Copies the band's MCU slots to planes.
void SlotsToPlanes(const JpegDecoder* d, const BandPlanes& p)
{
    for (int m = 0; m < d->mcusPerBand; ++m) {
        const uint8_t* mcu = d->work + static_cast<size_t>(m) * MCU_BYTES;
        for (int r = 0; r < 8; ++r) {
            std::memcpy(p.y + r * p.yStride + 16 * m, mcu + 8 * r, 8);
            std::memcpy(p.y + r * p.yStride + 16 * m + 8, mcu + SLOT_BYTES + 8 * r, 8);
            std::memcpy(p.cb + r * p.cStride + 8 * m, mcu + 2 * SLOT_BYTES + 8 * r, 8);
            std::memcpy(p.cr + r * p.cStride + 8 * m, mcu + 3 * SLOT_BYTES + 8 * r, 8);
        }
    }
}

#if defined(__SSE2__)

// Eight rows of eight equal bytes.
inline void FillBlock(uint8_t* out, uint8_t value, int stride)
{
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), v);
}

// Transforms two decoded blocks (128 coefficients) into their output rows and zeroes the
// coefficients again for the next pair. A block with only a DC coefficient is filled with its
// one value; the full transform would give the same bytes.
template <bool avx2>
inline void TransformPair(int16_t* coef, bool dcOnlyA, bool dcOnlyB, const uint16_t* qA, const uint16_t* qB,
                          uint8_t* outA, uint8_t* outB, int stride)
{
    if (dcOnlyA && dcOnlyB) {
        FillBlock(outA, IdctDcValue(coef[0], qA[0]), stride);
        FillBlock(outB, IdctDcValue(coef[64], qB[0]), stride);
        coef[0] = 0;
        coef[64] = 0;
        return;
    }
    if constexpr (avx2) {
        IdctIslowAvx2PairAndClear(coef, qA, qB, outA, outB, stride);
        return;
    } else {
        if (dcOnlyA)
            FillBlock(outA, IdctDcValue(coef[0], qA[0]), stride);
        else
            IdctIslowSse2ToRows(coef, qA, outA, stride);
        if (dcOnlyB)
            FillBlock(outB, IdctDcValue(coef[64], qB[0]), stride);
        else
            IdctIslowSse2ToRows(coef + 64, qB, outB, stride);
        for (int i = 0; i < 128; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), _mm_setzero_si128());
    }
}

// The SIMD levels: the four blocks of an MCU decoded into a small coefficient buffer (kept zero
// between MCUs) and transformed straight into the band's planes.
template <bool avx2>
inline void DecodeBandToPlanes(JpegDecoder* d, BitReader& reader, const ScanTables& t, int16_t* coef,
                               const BandPlanes& p)
{
    // A local copy the compiler can keep in registers: the caller's reader would be written back
    // to memory after every symbol.
    BitReader br = reader;
    // Tables and predictor of each block of an MCU (Y, Y, Cb, Cr).
    int* const pred = d->dcPredictor;
    int* const blockPred[4] = {pred, pred, pred + 1, pred + 2};
    const HuffLookup* const blockDc[4] = {t.dc[0], t.dc[0], t.dc[1], t.dc[2]};
    const HuffLookup* const blockAc[4] = {t.ac[0], t.ac[0], t.ac[1], t.ac[2]};
    for (int m = 0; m < d->mcusPerBand; ++m) {
        // One copy of the block decoder for the four blocks keeps its loop in registers.
        bool dcOnly[4];
#pragma GCC unroll 1
        for (int b = 0; b < 4; ++b)
            dcOnly[b] = DecodeBlock(br, coef + 64 * b, *blockPred[b], *blockDc[b], *blockAc[b]);
        uint8_t* y = p.y + 16 * m;
        TransformPair<avx2>(coef, dcOnly[0], dcOnly[1], t.q[0], t.q[0], y, y + 8, p.yStride);
        TransformPair<avx2>(coef + 128, dcOnly[2], dcOnly[3], t.q[1], t.q[2], p.cb + 8 * m, p.cr + 8 * m, p.cStride);
    }
    reader = br;
}

void DecodeBandSse2(JpegDecoder* d, BitReader& br, const ScanTables& t, int16_t* coef, const BandPlanes& p)
{
    DecodeBandToPlanes<false>(d, br, t, coef, p);
}

// The AVX2 level's band loop, compiled for AVX2 and BMI2 as a whole (flag-free shifts in the bit
// reader).
__attribute__((target("avx2,bmi2"))) void DecodeBandAvx2(JpegDecoder* d, BitReader& br, const ScanTables& t,
                                                         int16_t* coef, const BandPlanes& p)
{
    DecodeBandToPlanes<true>(d, br, t, coef, p);
}

#endif

// Decodes the scan band by band. `planes(b)` gives band b's planes; `emit(b, planes)` runs after
// each band (for the packed outputs: the band's rows into the image).
template <class Planes, class Emit> void DecodeScan(JpegDecoder* d, Planes planes, Emit emit)
{
    BitReader br{d->data, d->dataLength, d->entropyStart, 0, 0, 0};
    if (br.pos > br.length)
        br.pos = br.length;
    d->dcPredictor[0] = d->dcPredictor[1] = d->dcPredictor[2] = 0;
    const ScanTables t = TablesOf(d);
    const int bands = d->height / 8;
#if defined(__SSE2__)
    if (d->simdLevel >= JPEG_SIMD_SSE) {
        alignas(32) int16_t coef[4 * 64] = {};
        const bool avx2 = d->simdLevel >= JPEG_SIMD_AVX2;
        for (int b = 0; b < bands; ++b) {
            const BandPlanes p = planes(b);
            if (avx2)
                DecodeBandAvx2(d, br, t, coef, p);
            else
                DecodeBandSse2(d, br, t, coef, p);
            emit(b, p, false);
        }
    } else
#endif
    {
        for (int b = 0; b < bands; ++b) {
            DecodeBandToSlots(d, br, t, IdctIslowScalar);
            emit(b, planes(b), true);
        }
    }
    d->bitPos = br.pos;
    d->bitBuffer = br.buffer;
    d->bitCount = br.count;
    // The padding sits at the bottom of the buffer: unless more of it was consumed than is
    // still unread, every block came from the frame's own bits.
    d->imageComplete = br.padding <= br.count;
}

}  // namespace

int JpegDecodeImage(JpegDecoder* d, unsigned char* output, size_t outputCapacity)
{
    if (d == nullptr || output == nullptr || !d->headerReady)
        return JPEG_FAILED;
    d->imageComplete = false;
    if (static_cast<size_t>(d->imageSize) > outputCapacity)
        return JPEG_FAILED;

    // The SIMD levels keep one band's planes in the work buffer: Y, then Cb, then Cr.
    const int m = d->mcusPerBand;
    const BandPlanes band{d->work, d->work + 128 * m, d->work + 192 * m, 16 * m, 8 * m};
    const bool topDown = d->bitsPerPixel == 16;
    const int stride = d->rowStride;
    DecodeScan(
        d, [&](int) { return band; },
        [&](int b, const BandPlanes& p, bool inSlots) {
            if (inSlots) {
                d->bandWriter(d, b, output);
                return;
            }
            for (int r = 0; r < 8; ++r) {
                const int row = topDown ? 8 * b + r : d->height - 1 - 8 * b - r;
                d->rowWriter(output + static_cast<size_t>(row) * stride, p.y + r * p.yStride, p.cb + r * p.cStride,
                             p.cr + r * p.cStride, 8 * m);
            }
        });
    return JPEG_OK;
}

int JpegDecodeImagePlanar(JpegDecoder* d, unsigned char* output, size_t outputCapacity)
{
    if (d == nullptr || output == nullptr || !d->headerReady)
        return JPEG_FAILED;
    d->imageComplete = false;
    const int w = d->width;
    const int cw = d->width / 2;
    const size_t lumaSize = static_cast<size_t>(w) * d->height;
    const size_t chromaSize = static_cast<size_t>(cw) * d->height;
    if (lumaSize + 2 * chromaSize > outputCapacity)
        return JPEG_FAILED;
    DecodeScan(
        d,
        [&](int b) {
            return BandPlanes{output + static_cast<size_t>(8 * b) * w,
                              output + lumaSize + static_cast<size_t>(8 * b) * cw,
                              output + lumaSize + chromaSize + static_cast<size_t>(8 * b) * cw, w, cw};
        },
        [&](int, const BandPlanes& p, bool inSlots) {
            if (inSlots)
                SlotsToPlanes(d, p);
        });
    return JPEG_OK;
}

int JpegDecoderSetSimdLevel(JpegDecoder* d, int level)
{
    if (d == nullptr)
        return -1;
    const int best = JpegBestSimdLevel();
    d->simdLevel = level < JPEG_SIMD_SCALAR ? JPEG_SIMD_SCALAR : (level > best ? best : level);
    d->rowWriter = PlanarRowForOutputType(d->outputType, d->simdLevel);
    return d->simdLevel;
}

int JpegDecoderDestroy(JpegDecoder** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return JPEG_FAILED;
    delete[](*handle)->work;
    delete *handle;
    *handle = nullptr;
    return JPEG_OK;
}
