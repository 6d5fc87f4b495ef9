// Header parsing: which frames are accepted, and the geometry derived from them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_builder.h"
#include "frame_decoder/jpeg_decoder.h"

namespace {

// Checks decoder creation and header parsing through status codes and the fields the parser leaves
// in the decoder. Frames come from BuildFrame, used whole, given extra segments, or edited by
// bytes or by ReplaceSegment. The guard gives each decoder a scope, and a new one is made wherever
// state from an earlier header could hide a failure; the work buffer test instead reuses one
// decoder on purpose. No picture is decoded here.
struct DecoderGuard {
    explicit DecoderGuard(int type = 1) { JpegDecoderCreate(&d, type, 0); }
    ~DecoderGuard() { JpegDecoderDestroy(&d); }
    JpegDecoder* d = nullptr;
};

int Header(JpegDecoder* d, const std::vector<uint8_t>& frame, int* w = nullptr, int* h = nullptr)
{
    return JpegDecodeHeader(d, frame.data(), static_cast<int>(frame.size()), w, h);
}

// Replaces the segment with `marker` (the first one) by `replacement` (complete segment).
std::vector<uint8_t> ReplaceSegment(std::vector<uint8_t> frame, int marker, const std::vector<uint8_t>& replacement)
{
    // Starts after SOI and moves by marker plus length, so a byte pair inside a payload is never
    // mistaken for the marker. The replacement may differ in size from the segment it replaces.
    size_t pos = 2;
    while (pos + 4 <= frame.size()) {
        const size_t length = (frame[pos + 2] << 8) | frame[pos + 3];
        if (((frame[pos] << 8) | frame[pos + 1]) == marker) {
            frame.erase(frame.begin() + pos, frame.begin() + pos + 2 + length);
            frame.insert(frame.begin() + pos, replacement.begin(), replacement.end());
            return frame;
        }
        pos += 2 + length;
    }
    // Without this failure a mistyped marker would leave the frame unchanged, and the case would
    // test something other than its name says.
    ADD_FAILURE() << "no segment " << std::hex << marker;
    return frame;
}

TEST(JpegCreate, OutputTypesAndHandles)
{
    for (int type = 1; type <= 4; ++type) {
        JpegDecoder* d = nullptr;
        ASSERT_EQ(JpegDecoderCreate(&d, type, 0), 0);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->outputType, type);
        EXPECT_EQ(d->bitsPerPixel, type <= 2 ? 16 : 24);
        EXPECT_EQ(JpegDecoderDestroy(&d), 0);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(JpegDecoderDestroy(&d), 1);
    }
    for (int type : {0, 5, -1}) {
        // A non-null start value shows that a refused type makes creation clear the handle, not
        // merely leave it alone.
        JpegDecoder* d = reinterpret_cast<JpegDecoder*>(0x1);
        EXPECT_EQ(JpegDecoderCreate(&d, type, 0), 2);
        EXPECT_EQ(d, nullptr);
    }
    uint8_t out[4];
    const uint8_t soi[] = {0xFF, 0xD8, 0xFF, 0xD9};
    EXPECT_EQ(JpegDecodeHeader(nullptr, soi, 4, nullptr, nullptr), 1);
    EXPECT_EQ(JpegDecodeImage(nullptr, out, sizeof out), 1);
}

TEST(JpegHeader, AcceptedAndRefusedFrames)
{
    const FrameRecipe base = DefaultFrameRecipe(32, 16);
    const std::vector<uint8_t> good = BuildFrame(base);
    auto withExtra = [&](std::vector<std::vector<uint8_t>> segments) {
        FrameRecipe s = base;
        s.extraSegments = std::move(segments);
        return BuildFrame(s);
    };
    // With arguments 8, 3, 2, 0x21, 1 this equals the frame header BuildFrame writes for 32 x 16,
    // so each case below changes just one byte of it.
    auto sof = [](uint8_t precision, uint8_t count, uint8_t id2, uint8_t ySampling, uint8_t q3) {
        return Segment(0xFFC0, {precision, 0, 16, 0, 32, count, 1, ySampling, 0, id2, 0x11, 1, 3, 0x11, q3});
    };
    // Arguments 3, 0x00, 3, 0x11 reproduce BuildFrame's scan header.
    auto sos = [](uint8_t count, uint8_t yTables, uint8_t id3, uint8_t crTables) {
        return Segment(0xFFDA, {count, 1, yTables, 2, 0x11, id3, crTables, 0, 63, 0});
    };
    std::vector<uint8_t> notSoi = good;
    notSoi[1] = 0xD9;
    std::vector<uint8_t> fillBytes = good;  // a fill byte before a marker is not scanned past
    fillBytes.insert(fillBytes.begin() + 2, 0xFF);

    struct Case {
        std::string name;
        std::vector<uint8_t> frame;
        int expected;
    };
    // The quantisation segment starts at byte 2 and takes 134 bytes, so the frame cut to 30 bytes
    // ends inside it. The scan header segment takes 14 bytes with its marker; cutting 14 before
    // the entropy data leaves whole segments but no scan.
    const std::vector<Case> cases = {
        {"plain frame", good, 0},
        {"APP0, APP1 and COM skipped",
         withExtra({Segment(0xFFE0, {'J', 'F', 'I', 'F', 0}), Segment(0xFFE1, {1, 2, 3}), Segment(0xFFFE, {'h', 'i'})}),
         0},
        {"no start of image", notSoi, 1},
        {"empty", {}, 1},
        {"start of image only", {0xFF, 0xD8}, 1},
        {"Huffman tables", withExtra({Segment(0xFFC4, {0x00})}), 1},
        {"restart interval", withExtra({Segment(0xFFDD, {0, 4})}), 1},
        {"APP2", withExtra({Segment(0xFFE2, {0})}), 1},
        {"progressive frame",
         ReplaceSegment(good, 0xFFC0, Segment(0xFFC2, {8, 0, 16, 0, 32, 3, 1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1})), 1},
        {"12-bit precision", ReplaceSegment(good, 0xFFC0, sof(12, 3, 2, 0x21, 1)), 1},
        {"component ids", ReplaceSegment(good, 0xFFC0, sof(8, 3, 5, 0x21, 1)), 1},
        {"4:2:0 sampling", ReplaceSegment(good, 0xFFC0, sof(8, 3, 2, 0x22, 1)), 1},
        {"quant table 4", ReplaceSegment(good, 0xFFC0, sof(8, 3, 2, 0x21, 4)), 1},
        {"one component", ReplaceSegment(good, 0xFFC0, Segment(0xFFC0, {8, 0, 16, 0, 32, 1, 1, 0x11, 0})), 1},
        {"scan of two components", ReplaceSegment(good, 0xFFDA, Segment(0xFFDA, {2, 1, 0, 2, 0x11, 0, 63, 0})), 1},
        {"scan luma tables 1", ReplaceSegment(good, 0xFFDA, sos(3, 0x11, 3, 0x11)), 1},
        {"scan chroma tables 0", ReplaceSegment(good, 0xFFDA, sos(3, 0x00, 3, 0x00)), 1},
        {"scan component id", ReplaceSegment(good, 0xFFDA, sos(3, 0x00, 4, 0x11)), 1},
        {"scan before frame header", ReplaceSegment(good, 0xFFC0, Segment(0xFFFE, {0})), 1},
        {"fill byte before a marker", fillBytes, 1},
        {"segment length past the end", std::vector<uint8_t>(good.begin(), good.begin() + 30), 1},
        {"segment length below 2", withExtra({{0xFF, 0xE0, 0x00, 0x01}}), 1},
        {"ends after a segment",
         std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(EntropyStart(good) - 14)), 1},
    };
    for (const Case& c : cases) {
        DecoderGuard g;
        // EXPECT lets the remaining cases run after a failure.
        EXPECT_EQ(Header(g.d, c.frame), c.expected) << c.name;
    }
}

// The length given is the frame's end, whatever lies in memory past it: a camera buffer holds
// the previous, longer frame's bytes beyond a short one. Each segment must end within the
// length, or the parser would read the scan header from the stale bytes.
TEST(JpegHeader, SegmentsEndWithinTheGivenLength)
{
    const std::vector<uint8_t> good = BuildFrame(DefaultFrameRecipe(32, 16));
    // This frame holds quantisation tables in bytes 2 to 135, the frame header in 136 to 154 and
    // the scan header in 155 to 168, so scanEnd is 169. The lengths tried below, 168, 163, 158 and
    // 30, each end inside a segment.
    const int scanEnd = static_cast<int>(EntropyStart(good));
    DecoderGuard whole;
    // The scan header may end exactly at the given length: parsing it needs no entropy data.
    ASSERT_EQ(JpegDecodeHeader(whole.d, good.data(), scanEnd, nullptr, nullptr), 0);
    // Cut inside the scan header (12 bytes before the entropy data), and inside the frame header.
    for (const int length : {scanEnd - 1, scanEnd - 6, scanEnd - 11, 30}) {
        SCOPED_TRACE("length " + std::to_string(length));
        DecoderGuard g;
        EXPECT_EQ(JpegDecodeHeader(g.d, good.data(), length, nullptr, nullptr), 1);
    }
}

TEST(JpegHeader, SixteenBitQuantTablesAreStoredInNaturalOrder)
{
    FrameRecipe recipe = DefaultFrameRecipe(16, 8);
    for (int i = 0; i < 64; ++i) {
        // Each entry has its own value, so any misplaced one shows. BuildFrame writes them in
        // zigzag order: natural entry 8 is third in the segment and must come back at index 8.
        recipe.lumaQuant[i] = static_cast<uint16_t>(300 + i);  // forces 16-bit entries
        recipe.chromaQuant[i] = static_cast<uint16_t>(1 + i);
    }
    DecoderGuard g;
    ASSERT_EQ(Header(g.d, BuildFrame(recipe)), 0);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(g.d->quant[0][i], 300 + i);
        EXPECT_EQ(g.d->quant[1][i], 1 + i);
    }
}

TEST(JpegHeader, CameraFrameGeometry)
{
    const auto frame = BuildFrame(DefaultFrameRecipe(640, 480));
    DecoderGuard g;
    int w = 0;
    int h = 0;
    ASSERT_EQ(Header(g.d, frame, &w, &h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(g.d->blocksPerMcu, 4);
    EXPECT_EQ(g.d->mcusPerBand, 40);
    EXPECT_EQ(g.d->height / 8, 60);
    // The work buffer holds one band of coefficients: 40 MCUs x 4 blocks x 64 coefficients x 2
    // bytes = 20480, whatever the height.
    EXPECT_EQ(g.d->workSize, 20480);
    EXPECT_EQ(g.d->imageSize, 614400);
    EXPECT_EQ(g.d->rowStride, 1280);
    // scanHeaderPos lies after the marker, at the length field, which counts 12 bytes including
    // itself.
    EXPECT_EQ(g.d->entropyStart, g.d->scanHeaderPos + 12);
    EXPECT_EQ(static_cast<size_t>(g.d->entropyStart), EntropyStart(frame));

    DecoderGuard rgb(3);
    ASSERT_EQ(Header(rgb.d, frame), 0);
    // Three bytes per pixel here: 640 x 480 x 3, with rows of 640 x 3.
    EXPECT_EQ(rgb.d->imageSize, 921600);
    EXPECT_EQ(rgb.d->rowStride, 1920);
}

TEST(JpegHeader, WorkBufferGrowsButNeverShrinks)
{
    DecoderGuard g;
    ASSERT_EQ(Header(g.d, BuildFrame(DefaultFrameRecipe(320, 8))), 0);
    // 32 bytes per pixel of width: a 16-pixel MCU needs 4 x 64 x 2 = 512 bytes.
    EXPECT_EQ(g.d->workSize, 320 * 32);
    const uint8_t* first = g.d->work;
    ASSERT_EQ(Header(g.d, BuildFrame(DefaultFrameRecipe(160, 8))), 0);
    EXPECT_EQ(g.d->workSize, 320 * 32);
    // An unchanged pointer shows that the smaller frame reused the buffer. After the next, wider
    // frame only the size is checked, since growing may move it.
    EXPECT_EQ(g.d->work, first);
    ASSERT_EQ(Header(g.d, BuildFrame(DefaultFrameRecipe(640, 8))), 0);
    EXPECT_EQ(g.d->workSize, 640 * 32);
}

}  // namespace
