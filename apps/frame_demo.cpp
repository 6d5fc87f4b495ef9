// Decodes one generated camera frame with the station's own decoder and writes the picture the
// preview would show as a 24-bit BMP file. Usage: orbel-frame-demo [output.bmp]
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"

namespace {

// Renders a synthetic portrait, encodes it as a camera frame, decodes that again and saves the
// pixels. main owns the buffers and sizes them from one W and H, while WriteBmp builds the file
// header in memory through PutLe, which appends the lowest byte first, the order BMP needs on any
// host.
void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Bottom-up B, G, R rows (width x 3 bytes, a multiple of 4 for the widths used here).
bool WriteBmp(const char* path, const uint8_t* bgr, int width, int height)
{
    const uint32_t imageBytes = static_cast<uint32_t>(width) * height * 3;
    std::vector<uint8_t> h;
    h.push_back('B');
    h.push_back('M');
    // The pixels follow a 14-byte file header and a 40-byte info header, hence 54; at 640 x 480
    // the file is 54 + 921600 = 921654 bytes.
    PutLe(h, 54 + imageBytes, 4);
    PutLe(h, 0, 4);
    PutLe(h, 54, 4);
    PutLe(h, 40, 4);
    PutLe(h, static_cast<uint32_t>(width), 4);
    // A positive height declares bottom-up rows; a negative one would flip the picture.
    PutLe(h, static_cast<uint32_t>(height), 4);
    PutLe(h, 1, 2);
    PutLe(h, 24, 2);
    PutLe(h, 0, 4);
    PutLe(h, imageBytes, 4);
    PutLe(h, 2835, 4);
    PutLe(h, 2835, 4);
    PutLe(h, 0, 4);
    PutLe(h, 0, 4);
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    const bool ok =
        std::fwrite(h.data(), 1, h.size(), f) == h.size() && std::fwrite(bgr, 1, imageBytes, f) == imageBytes;
    // fclose runs first so the file is closed even after a short write, and an error while
    // flushing buffered data still counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "frame.bmp";
    constexpr int W = 640;
    constexpr int H = 480;
    std::vector<uint8_t> rgb(W * H * 3);
    RenderPortrait(rgb.data(), W, H, SceneView{0.0, 0.0, 2.2});
    const std::vector<uint8_t> frame = EncodeCameraFrame(rgb.data(), W, H, 75);
    if (frame.empty()) {
        std::fprintf(stderr, "could not encode the frame\n");
        return 1;
    }

    JpegDecoder* decoder = nullptr;
    if (JpegDecoderCreate(&decoder, 1, 0) != JPEG_OK)
        return 1;
    std::vector<uint8_t> packed(W * H * 2);
    std::vector<uint8_t> bgr(W * H * 3);
    int width = 0;
    int height = 0;
    // The order matters: the header fills width and height, and the size must match before pixels
    // go into packed, which holds exactly 640 x 480 x 2 = 614400 bytes.
    const bool decoded =
        JpegDecodeHeader(decoder, frame.data(), static_cast<int>(frame.size()), &width, &height) == JPEG_OK &&
        width == W && height == H && JpegDecodeImage(decoder, packed.data(), packed.size()) == JPEG_OK;
    // Released before the result is tested, so the failure path frees the decoder too.
    JpegDecoderDestroy(&decoder);
    if (!decoded) {
        std::fprintf(stderr, "could not decode the frame\n");
        return 1;
    }
    ConvertPackedToFormat2(bgr.data(), W, H, packed.data());
    if (!WriteBmp(path, bgr.data(), W, H)) {
        std::fprintf(stderr, "could not write %s\n", path);
        return 1;
    }
    std::printf("decoded a %d x %d camera frame of %zu bytes into %s\n", W, H, frame.size(), path);
    return 0;
}
