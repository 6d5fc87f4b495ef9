// libFuzzer harness: any byte string through header parsing and decoding, for each output type
// and for the planar output with its format-2 conversion (the preview read's path), at every
// routine level this CPU runs (scalar reference, SSE2, AVX2). Build and run with `make fuzz`.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> output(320 * 240 * 3);
    static std::vector<uint8_t> picture(320 * 240 * 3);
    if (size > (1u << 20))
        return 0;
    for (int level = JPEG_SIMD_SCALAR; level <= JpegBestSimdLevel(); ++level) {
        // Types 1..4, then the planar output (type 0).
        for (int type = 0; type <= 4; ++type) {
            JpegDecoder* d = nullptr;
            if (JpegDecoderCreate(&d, type == 0 ? JPEG_OUTPUT_YCBYCR : type, 0) != 0)
                return 0;
            JpegDecoderSetSimdLevel(d, level);
            int w = 0;
            int h = 0;
            if (JpegDecodeHeader(d, data, static_cast<int>(size), &w, &h) == 0) {
                if (type != 0) {
                    JpegDecodeImage(d, output.data(), output.size());
                } else if (JpegDecodeImagePlanar(d, output.data(), output.size()) == 0 &&
                           static_cast<size_t>(w) * h * 3 <= picture.size()) {
                    ConvertPlanarToFormat2(picture.data(), w, h, output.data(), level);
                }
            }
            JpegDecoderDestroy(&d);
        }
    }
    return 0;
}
