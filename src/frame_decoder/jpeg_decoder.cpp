// JPEG frame decoder: header parsing, entropy decoding and the accurate integer inverse DCT.
#include "frame_decoder/jpeg_decoder.h"

#include <cstring>
#include <limits>
#include <new>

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
    static constexpr int kSampling[3] = {0x21, 0x11, 0x11};
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = seg + 8 + 3 * c;
        if (e[0] != c + 1 || e[1] != kSampling[c] || e[2] > 3)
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
            d->quant[tq][kZigZag[k]] = static_cast<uint16_t>(v);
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
    static constexpr uint8_t kTables[3] = {0x00, 0x11, 0x11};
    if (length != 12 || d->componentCount != 3 || seg[2] != d->componentCount)
        return false;
    for (int c = 0; c < 3; ++c) {
        const uint8_t* e = seg + 3 + 2 * c;
        if (e[0] != c + 1 || e[1] != kTables[c])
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
inline bool DecodeBlock(BitReader& br, int16_t* block, int& predictor, const HuffLookup& dc,
                        const HuffLookup& ac)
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
            br.Skip(fast & 0xFF);
            k += (fast >> 8) & 0xFF;
            if (k > 63)
                break;  // a run past the end of the block ends it
            block[kZigZag[k]] = static_cast<int16_t>(fast >> 16);
            dcOnly = false;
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
        block[kZigZag[k]] = static_cast<int16_t>(value);
        if (value != 0)
            dcOnly = false;
        ++k;
    }
    return dcOnly;
}

// ---- Inverse DCT ---------------------------------------------------------------------------
// The accurate integer inverse DCT of the IJG reference decoder (Loeffler-Ligtenberg-Moschytz):
// 13-bit constants, pass 1 on columns with 2 extra bits of precision, pass 2 on rows. Every
// multiplication by a constant takes its variable operand as a signed 16-bit value.

constexpr int CONST_BITS = 13;
constexpr int PASS1_BITS = 2;

constexpr int FIX_0_298631336 = 2446;
constexpr int FIX_0_390180644 = 3196;
constexpr int FIX_0_541196100 = 4433;
constexpr int FIX_0_765366865 = 6270;
constexpr int FIX_0_899976223 = 7373;
constexpr int FIX_1_175875602 = 9633;
constexpr int FIX_1_501321110 = 12299;
constexpr int FIX_1_847759065 = 15137;
constexpr int FIX_1_961570560 = 16069;
constexpr int FIX_2_053119869 = 16819;
constexpr int FIX_2_562915447 = 20995;
constexpr int FIX_3_072711026 = 25172;

// 64-bit accumulation keeps every sum exact whatever the coefficients; only the operand of a
// constant multiplication is cut to 16 bits.
inline int64_t Mul(int64_t v, int c)
{
    return static_cast<int64_t>(static_cast<int16_t>(v)) * c;
}

struct IdctOut {
    int64_t o0, o1, o2, o3, o4, o5, o6, o7;
};

// The butterfly shared by both passes; x0..x7 are the eight inputs in frequency order.
inline IdctOut Butterfly(int64_t x0, int64_t x1, int64_t x2, int64_t x3, int64_t x4, int64_t x5,
                         int64_t x6, int64_t x7)
{
    // Even part.
    int64_t z2 = x2;
    int64_t z3 = x6;
    int64_t z1 = Mul(z2 + z3, FIX_0_541196100);
    const int64_t tmp2e = z1 + Mul(z3, -FIX_1_847759065);
    const int64_t tmp3e = z1 + Mul(z2, FIX_0_765366865);
    const int64_t tmp0e = (x0 + x4) * (1 << CONST_BITS);
    const int64_t tmp1e = (x0 - x4) * (1 << CONST_BITS);
    const int64_t tmp10 = tmp0e + tmp3e;
    const int64_t tmp13 = tmp0e - tmp3e;
    const int64_t tmp11 = tmp1e + tmp2e;
    const int64_t tmp12 = tmp1e - tmp2e;

    // Odd part.
    int64_t tmp0 = x7;
    int64_t tmp1 = x5;
    int64_t tmp2 = x3;
    int64_t tmp3 = x1;
    z1 = tmp0 + tmp3;
    z2 = tmp1 + tmp2;
    z3 = tmp0 + tmp2;
    int64_t z4 = tmp1 + tmp3;
    const int64_t z5 = Mul(z3 + z4, FIX_1_175875602);
    tmp0 = Mul(tmp0, FIX_0_298631336);
    tmp1 = Mul(tmp1, FIX_2_053119869);
    tmp2 = Mul(tmp2, FIX_3_072711026);
    tmp3 = Mul(tmp3, FIX_1_501321110);
    z1 = Mul(z1, -FIX_0_899976223);
    z2 = Mul(z2, -FIX_2_562915447);
    z3 = Mul(z3, -FIX_1_961570560) + z5;
    z4 = Mul(z4, -FIX_0_390180644) + z5;
    tmp0 += z1 + z3;
    tmp1 += z2 + z4;
    tmp2 += z2 + z3;
    tmp3 += z1 + z4;

    return {tmp10 + tmp3, tmp11 + tmp2, tmp12 + tmp1, tmp13 + tmp0,
            tmp13 - tmp0, tmp12 - tmp1, tmp11 - tmp2, tmp10 - tmp3};
}

void IdctIslow(int16_t* block, const uint16_t* quantTable)
{
    int32_t ws[64];
    const int16_t* q = reinterpret_cast<const int16_t*>(quantTable);

    // Pass 1: columns.
    for (int c = 0; c < 8; ++c) {
        const int16_t* in = block + c;
        auto deq = [&](int row) {
            return static_cast<int64_t>(in[row * 8]) * q[row * 8 + c];
        };
        if ((in[8] | in[16] | in[24] | in[32] | in[40] | in[48] | in[56]) == 0) {
            const int32_t dc = static_cast<int32_t>(deq(0) * (1 << PASS1_BITS));
            for (int r = 0; r < 8; ++r)
                ws[r * 8 + c] = dc;
            continue;
        }
        const IdctOut o = Butterfly(deq(0), deq(1), deq(2), deq(3), deq(4), deq(5), deq(6), deq(7));
        constexpr int shift = CONST_BITS - PASS1_BITS;
        constexpr int64_t round = int64_t{1} << (shift - 1);
        ws[0 * 8 + c] = static_cast<int32_t>((o.o0 + round) >> shift);
        ws[1 * 8 + c] = static_cast<int32_t>((o.o1 + round) >> shift);
        ws[2 * 8 + c] = static_cast<int32_t>((o.o2 + round) >> shift);
        ws[3 * 8 + c] = static_cast<int32_t>((o.o3 + round) >> shift);
        ws[4 * 8 + c] = static_cast<int32_t>((o.o4 + round) >> shift);
        ws[5 * 8 + c] = static_cast<int32_t>((o.o5 + round) >> shift);
        ws[6 * 8 + c] = static_cast<int32_t>((o.o6 + round) >> shift);
        ws[7 * 8 + c] = static_cast<int32_t>((o.o7 + round) >> shift);
    }

    // Pass 2: rows, written as bytes over the start of the block.
    const uint8_t* limit = kRangeLimit + RANGE_LIMIT_CENTRE;
    uint8_t* out = reinterpret_cast<uint8_t*>(block);
    for (int r = 0; r < 8; ++r, out += 8) {
        const int32_t* w = ws + r * 8;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            const int64_t shift = PASS1_BITS + 3;
            const uint8_t v = limit[((w[0] + (int64_t{1} << (shift - 1))) >> shift) & 1023];
            std::memset(out, v, 8);
            continue;
        }
        const IdctOut o = Butterfly(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        constexpr int shift = CONST_BITS + PASS1_BITS + 3;
        constexpr int64_t round = int64_t{1} << (shift - 1);
        out[0] = limit[((o.o0 + round) >> shift) & 1023];
        out[1] = limit[((o.o1 + round) >> shift) & 1023];
        out[2] = limit[((o.o2 + round) >> shift) & 1023];
        out[3] = limit[((o.o3 + round) >> shift) & 1023];
        out[4] = limit[((o.o4 + round) >> shift) & 1023];
        out[5] = limit[((o.o5 + round) >> shift) & 1023];
        out[6] = limit[((o.o6 + round) >> shift) & 1023];
        out[7] = limit[((o.o7 + round) >> shift) & 1023];
    }
}

// A block with only its DC coefficient: both passes take their zero shortcuts, so every output
// byte is the same. Gives exactly what IdctIslow gives for such a block.
inline void IdctDcOnly(int16_t* block, const uint16_t* quantTable)
{
    const int64_t dc = static_cast<int64_t>(block[0]) * static_cast<int16_t>(quantTable[0]);
    const int32_t ws = static_cast<int32_t>(dc * (1 << PASS1_BITS));
    const uint8_t v = kRangeLimit[RANGE_LIMIT_CENTRE + (((int64_t{ws} + 16) >> 5) & 1023)];
    std::memset(block, v, 64);
}

}  // namespace

// ---- Entry points --------------------------------------------------------------------------

int JpegDecoderCreate(JpegDecoder** handle, int outputType, int reserved)
{
    (void)reserved;
    if (handle == nullptr)
        return JPEG_FAILED;
    *handle = nullptr;
    JpegDecoder* d = new (std::nothrow) JpegDecoder{};
    if (d == nullptr)
        return JPEG_FAILED;
    BuildRangeLimitTable();
    d->idct = IdctIslow;
    switch (outputType) {
    case JPEG_OUTPUT_YCBYCR:
        d->packer = PackMcuYCbYCr;
        d->bandWriter = WriteBandTopDown;
        d->bitsPerPixel = 16;
        break;
    case JPEG_OUTPUT_CBYCRY:
        d->packer = PackMcuCbYCrY;
        d->bandWriter = WriteBandTopDown;
        d->bitsPerPixel = 16;
        break;
    case JPEG_OUTPUT_BGR:
        d->packer = PackMcuBgr;
        d->bandWriter = WriteBandBottomUp;
        d->bitsPerPixel = 24;
        break;
    case JPEG_OUTPUT_RGB:
        d->packer = PackMcuRgb;
        d->bandWriter = WriteBandBottomUp;
        d->bitsPerPixel = 24;
        break;
    default:
        delete d;
        return JPEG_BAD_OUTPUT_TYPE;
    }
    d->outputType = outputType;
    *handle = d;
    return JPEG_OK;
}

int JpegDecodeHeader(JpegDecoder* d, const unsigned char* data, int length, int* width,
                     int* height)
{
    if (d == nullptr)
        return JPEG_FAILED;
    d->data = data;
    d->dataLength = length;
    d->scanHeaderPos = 0;
    d->headerReady = false;
    if (data == nullptr || length < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return JPEG_FAILED;

    // Segments follow each other directly: marker, then a length that counts itself.
    int pos = 2;
    bool scanSeen = false;
    while (!scanSeen) {
        if (pos + 4 > length)
            return JPEG_FAILED;
        const int marker = ReadU16(data + pos);
        const int segPos = pos + 2;
        const int segLength = ReadU16(data + segPos);
        if (segLength < 2 || segPos + segLength > length)
            return JPEG_FAILED;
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
            return JPEG_FAILED;
        pos = segPos + segLength;
        if (!scanSeen && pos >= length)
            return JPEG_FAILED;
    }
    if (d->width == 0 || d->height == 0)
        return JPEG_FAILED;  // a scan without any frame header

    const int64_t imageSize = int64_t{d->bitsPerPixel} * d->width * d->height / 8;
    if (imageSize > std::numeric_limits<int>::max())
        return JPEG_FAILED;
    d->imageSize = static_cast<int>(imageSize);
    d->rowStride = d->bitsPerPixel * d->width / 8;

    // One band of MCUs; grown when a wider frame arrives, never shrunk.
    const int needed = d->width * 32;
    if (d->work == nullptr || d->workSize < needed) {
        delete[] d->work;
        d->workSize = 0;
        // 16 spare bytes keep a partial last MCU slot inside the buffer for any width.
        d->work = new (std::nothrow) uint8_t[static_cast<size_t>(needed) + 16]();
        if (d->work == nullptr)
            return JPEG_FAILED;
        d->workSize = needed;
    }
    if (width != nullptr)
        *width = d->width;
    if (height != nullptr)
        *height = d->height;
    d->headerReady = true;
    return JPEG_OK;
}

int JpegDecodeImage(JpegDecoder* d, unsigned char* output, size_t outputCapacity)
{
    if (d == nullptr || output == nullptr || !d->headerReady)
        return JPEG_FAILED;
    if (static_cast<size_t>(d->imageSize) > outputCapacity)
        return JPEG_FAILED;

    BitReader br{d->data, d->dataLength, d->entropyStart, 0, 0};
    if (br.pos > br.length)
        br.pos = br.length;
    d->dcPredictor[0] = d->dcPredictor[1] = d->dcPredictor[2] = 0;

    const uint16_t* qY = d->quant[d->components[0].quantTable];
    const uint16_t* qCb = d->quant[d->components[1].quantTable];
    const uint16_t* qCr = d->quant[d->components[2].quantTable];
    const HuffLookup& dcY = kDcTables[d->components[0].dcClass != 0];
    const HuffLookup& acY = kAcTables[d->components[0].acClass != 0];
    const HuffLookup& dcCb = kDcTables[d->components[1].dcClass != 0];
    const HuffLookup& acCb = kAcTables[d->components[1].acClass != 0];
    const HuffLookup& dcCr = kDcTables[d->components[2].dcClass != 0];
    const HuffLookup& acCr = kAcTables[d->components[2].acClass != 0];
    const JpegIdctRoutine idct = d->idct;

    auto blockAt = [](uint8_t* mcu, int slot) {
        return reinterpret_cast<int16_t*>(mcu + slot * SLOT_BYTES);
    };
    auto decode = [&](int16_t* block, int& pred, const HuffLookup& dc, const HuffLookup& ac,
                      const uint16_t* q) {
        if (DecodeBlock(br, block, pred, dc, ac))
            IdctDcOnly(block, q);
        else
            idct(block, q);
    };

    const int bands = d->height / 8;
    for (int b = 0; b < bands; ++b) {
        std::memset(d->work, 0, static_cast<size_t>(d->mcusPerBand) * MCU_BYTES);
        for (int m = 0; m < d->mcusPerBand; ++m) {
            uint8_t* mcu = d->work + static_cast<size_t>(m) * MCU_BYTES;
            decode(blockAt(mcu, 0), d->dcPredictor[0], dcY, acY, qY);
            decode(blockAt(mcu, 1), d->dcPredictor[0], dcY, acY, qY);
            decode(blockAt(mcu, 2), d->dcPredictor[1], dcCb, acCb, qCb);
            decode(blockAt(mcu, 3), d->dcPredictor[2], dcCr, acCr, qCr);
        }
        d->bandWriter(d, b, output);
    }

    d->bitPos = br.pos;
    d->bitBuffer = br.buffer;
    d->bitCount = br.count;
    return JPEG_OK;
}

int JpegDecoderDestroy(JpegDecoder** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return JPEG_FAILED;
    delete[] (*handle)->work;
    delete *handle;
    *handle = nullptr;
    return JPEG_OK;
}
