// MJPEG frames through one libjpeg decompressor kept for the stream.
#include "v4l2_camera/mjpeg_decoder.h"

#include <csetjmp>
#include <cstdint>

#include "virtual_camera/jpeg_memory.h"

// Created at the first frame; a failed frame aborts it and leaves it ready for the next.
struct MjpegDecoder::Decompressor : JpegStreamObject<jpeg_decompress_struct> {
    bool Decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb)
    {
        // Armed before the libjpeg calls: a jump back here returns non-zero and ends the frame.
        // Keep objects with destructors out of the code below, as a jump would skip them.
        if (setjmp(trap.jump)) {
            Recover();
            return false;
        }
        CreateOnce();
        // Cleared for each frame, or one damaged frame would fail all that follow.
        trap.warned = false;
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width != static_cast<JDIMENSION>(width) ||
            cinfo.image_height != static_cast<JDIMENSION>(height)) {
            // Returns the decompressor to its idle state, ready for the next header.
            jpeg_abort_decompress(&cinfo);
            return false;
        }
        // Set after jpeg_read_header, which fills in the defaults.
        cinfo.out_color_space = JCS_EXT_RGB;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.scale_num = cinfo.scale_denom = 1;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_width != static_cast<JDIMENSION>(width) || cinfo.output_components != 3) {
            jpeg_abort_decompress(&cinfo);
            return false;
        }
        const size_t stride = static_cast<size_t>(width) * 3;
        while (cinfo.output_scanline < cinfo.output_height) {
            // At 640 pixels wide the stride is 1920 bytes, so scanline 2 starts at byte 3840.
            JSAMPROW row = rgb + cinfo.output_scanline * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        return !trap.warned;
    }
};

MjpegDecoder::MjpegDecoder() : m_Decompressor(std::make_unique<Decompressor>())
{
}

MjpegDecoder::~MjpegDecoder() = default;

bool MjpegDecoder::Decode(const uint8_t* data, size_t size, int width, int height, uint8_t* rgb)
{
    // The size limit keeps the cast to unsigned long exact where that type has 32 bits.
    if (data == nullptr || size == 0 || size > UINT32_MAX || width <= 0 || height <= 0)
        return false;
    return m_Decompressor->Decode(data, size, width, height, rgb);
}
