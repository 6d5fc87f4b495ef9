// libFuzzer harness: any byte string through header parsing and decoding, for each output type.
// Build and run with `make fuzz`.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> output(320 * 240 * 3);
    if (size > (1u << 20))
        return 0;
    for (int type = 1; type <= 4; ++type) {
        JpegDecoder* d = nullptr;
        if (JpegDecoderCreate(&d, type, 0) != 0)
            return 0;
        int w = 0;
        int h = 0;
        if (JpegDecodeHeader(d, data, static_cast<int>(size), &w, &h) == 0)
            JpegDecodeImage(d, output.data(), output.size());
        JpegDecoderDestroy(&d);
    }
    return 0;
}
