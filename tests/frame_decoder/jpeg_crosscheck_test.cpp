// Our decoder against libjpeg-turbo: frames of the camera's layout made by libjpeg-turbo's
// encoder, decoded by libjpeg-turbo to raw Y, Cb, Cr planes (accurate integer DCT) and by ours
// (output type 1); every sample must match.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <string>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "test_pictures.h"
#include "virtual_camera/frame_encoder.h"

namespace {

// Compresses a generated picture into a camera frame, decodes it twice and compares the results
// sample by sample. The reference side stops libjpeg before upsampling and colour conversion and
// copies its output, 8 rows at a time, into separate planes. Our side delivers packed Y Cb Y Cr,
// so the comparison maps each 4-byte pair to two luma samples and one sample of each chroma plane.
// The test runs once for each combination of picture kind, quality and size.
struct Planes {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, cb, cr;  // y: width x height; cb, cr: width / 2 x height
};

// mgr must stay the first member: libjpeg hands back only a pointer to it, which OnError casts to
// the whole ErrorTrap to reach the jump buffer.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process. Jumping
// out turns an error into a failed test instead.
void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

// Decodes with libjpeg-turbo into raw component planes; false on any libjpeg error.
bool ReferenceDecode(const std::vector<uint8_t>& frame, Planes& p)
{
    jpeg_decompress_struct cinfo{};
    ErrorTrap trap{};
    // The error manager must be in place before jpeg_create_decompress, which can itself report an
    // error. jpeg_std_error fills in every handler, so the override has to follow it.
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = OnError;
    // Returns 0 when first called and 1 when OnError jumps back here, so it must come before the
    // first call that can fail.
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, frame.data(), static_cast<unsigned long>(frame.size()));
    jpeg_read_header(&cinfo, TRUE);
    // These settings go between the two calls around them: jpeg_read_header sets the defaults they
    // replace, and jpeg_start_decompress acts on them.
    cinfo.raw_data_out = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.image_width);
    const int h = static_cast<int>(cinfo.image_height);
    // Component buffers padded to whole blocks, as libjpeg writes them.
    const int yStride = static_cast<int>(cinfo.comp_info[0].width_in_blocks) * 8;
    const int cStride = static_cast<int>(cinfo.comp_info[1].width_in_blocks) * 8;
    // Eight rows are enough for each component, because none is subsampled vertically in this
    // layout.
    std::vector<uint8_t> yBuf(static_cast<size_t>(yStride) * 8), cbBuf(static_cast<size_t>(cStride) * 8),
        crBuf(static_cast<size_t>(cStride) * 8);
    JSAMPROW yRows[8], cbRows[8], crRows[8];
    for (int r = 0; r < 8; ++r) {
        yRows[r] = yBuf.data() + r * yStride;
        cbRows[r] = cbBuf.data() + r * cStride;
        crRows[r] = crBuf.data() + r * cStride;
    }
    JSAMPARRAY planes[3] = {yRows, cbRows, crRows};
    p.width = w;
    p.height = h;
    p.y.assign(static_cast<size_t>(w) * h, 0);
    p.cb.assign(static_cast<size_t>(w / 2) * h, 0);
    p.cr.assign(static_cast<size_t>(w / 2) * h, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, which advances output_scanline by 8.
        const int row0 = static_cast<int>(cinfo.output_scanline);
        jpeg_read_raw_data(&cinfo, planes, 8);
        for (int r = 0; r < 8 && row0 + r < h; ++r)
            for (int x = 0; x < w; ++x) {
                p.y[static_cast<size_t>(row0 + r) * w + x] = yRows[r][x];
                if (x < w / 2) {
                    p.cb[static_cast<size_t>(row0 + r) * (w / 2) + x] = cbRows[r][x];
                    p.cr[static_cast<size_t>(row0 + r) * (w / 2) + x] = crRows[r][x];
                }
            }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct CrossCheckCase {
    PictureKind kind;
    int quality;
    int width;
    int height;
};

std::string Name(const CrossCheckCase& c)
{
    // Indexed by the enum's value, so the order must follow the enumerators of PictureKind.
    static const char* kinds[] = {"gradient", "noise", "portrait"};
    return std::string(kinds[static_cast<int>(c.kind)]) + "_q" + std::to_string(c.quality) + "_" +
           std::to_string(c.width) + "x" + std::to_string(c.height);
}

class CrossCheck : public ::testing::TestWithParam<CrossCheckCase> {};

TEST_P(CrossCheck, SamplesMatchLibjpegTurbo)
{
    const CrossCheckCase c = GetParam();
    const auto rgb = MakePicture(c.kind, c.width, c.height, static_cast<unsigned>(c.quality));
    const auto frame = EncodeCameraFrame(rgb.data(), c.width, c.height, c.quality);
    ASSERT_FALSE(frame.empty());

    Planes ref;
    ASSERT_TRUE(ReferenceDecode(frame, ref));

    JpegDecoder* d = nullptr;
    ASSERT_EQ(JpegDecoderCreate(&d, 1, 0), 0);
    std::vector<uint8_t> out(static_cast<size_t>(c.width) * c.height * 2);
    int w = 0;
    int h = 0;
    ASSERT_EQ(JpegDecodeHeader(d, frame.data(), static_cast<int>(frame.size()), &w, &h), 0);
    ASSERT_EQ(JpegDecodeImage(d, out.data(), out.size()), 0);
    JpegDecoderDestroy(&d);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);

    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int j = 0; j < w / 2; ++j) {
            // Two pixels share four bytes. With w = 176, y = 1 and j = 3, p is at byte (176 + 6) *
            // 2 = 364, yi is 182 and ci is 88 + 3 = 91.
            const uint8_t* p = &out[(static_cast<size_t>(y) * w + 2 * j) * 2];
            const size_t yi = static_cast<size_t>(y) * w + 2 * j;
            const size_t ci = static_cast<size_t>(y) * (w / 2) + j;
            if (p[0] != ref.y[yi] || p[2] != ref.y[yi + 1] || p[1] != ref.cb[ci] || p[3] != ref.cr[ci]) {
                // Every mismatch is counted, but only the first five are printed.
                if (++mismatches <= 5)
                    ADD_FAILURE() << "row " << y << " pair " << j << ": ours " << int(p[0]) << " " << int(p[1]) << " "
                                  << int(p[2]) << " " << int(p[3]) << ", libjpeg " << int(ref.y[yi]) << " "
                                  << int(ref.cb[ci]) << " " << int(ref.y[yi + 1]) << " " << int(ref.cr[ci]);
            }
        }
    EXPECT_EQ(mismatches, 0);
}

std::vector<CrossCheckCase> AllCases()
{
    std::vector<CrossCheckCase> cases;
    // Widths are multiples of 16 and heights multiples of 8, so no frame has a partly filled MCU.
    const int sizes[][2] = {{640, 480}, {320, 240}, {176, 144}};
    for (PictureKind kind : {PictureKind::Gradient, PictureKind::Noise, PictureKind::Portrait})
        for (int quality : {10, 25, 50, 75, 90, 100})
            for (const auto& s : sizes)
                cases.push_back({kind, quality, s[0], s[1]});
    return cases;  // 54 frames
}

INSTANTIATE_TEST_SUITE_P(Frames, CrossCheck, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
