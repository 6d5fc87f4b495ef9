// Camera-layout JPEG encoding through libjpeg-turbo.
#include "virtual_camera/frame_encoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr, int)
{
}

// All libjpeg calls live here, with no C++ objects that need destruction across the longjmp.
std::vector<uint8_t> Encode(const uint8_t* rgb, int width, int height, int quality, const FrameQuantTables* tables)
{
    jpeg_compress_struct cinfo{};
    ErrorTrap trap{};
    cinfo.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = OnError;
    trap.mgr.emit_message = OnMessage;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;  // the standard tables, which the camera never transmits
    cinfo.restart_interval = 0;
    cinfo.write_JFIF_header = TRUE;
    for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].component_id = c + 1;
        cinfo.comp_info[c].h_samp_factor = c == 0 ? 2 : 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (tables != nullptr) {
        unsigned int luma[64];
        unsigned int chroma[64];
        for (int i = 0; i < 64; ++i) {
            luma[i] = tables->luma[i];
            chroma[i] = tables->chroma[i];
        }
        jpeg_add_quant_table(&cinfo, 0, luma, 100, TRUE);
        jpeg_add_quant_table(&cinfo, 1, chroma, 100, TRUE);
    } else {
        jpeg_set_quality(&cinfo, quality, TRUE);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const int stride = width * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, int quality)
{
    std::vector<uint8_t> out = Encode(rgb, width, height, quality, nullptr);
    if (!out.empty() && !StripHuffmanTables(out))
        out.clear();
    return out;
}

std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables)
{
    std::vector<uint8_t> out = Encode(rgb, width, height, 0, &tables);
    if (!out.empty() && !StripHuffmanTables(out))
        out.clear();
    return out;
}

bool StripHuffmanTables(std::vector<uint8_t>& jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const int marker = (jpeg[pos] << 8) | jpeg[pos + 1];
        const size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
        if ((marker & 0xFF00) != 0xFF00 || length < 2 || pos + 2 + length > jpeg.size())
            return false;
        if (marker == 0xFFDA) {
            out.insert(out.end(), jpeg.begin() + static_cast<long>(pos), jpeg.end());
            jpeg.swap(out);
            return true;
        }
        if (marker != 0xFFC4)
            out.insert(out.end(), jpeg.begin() + static_cast<long>(pos),
                       jpeg.begin() + static_cast<long>(pos + 2 + length));
        pos += 2 + length;
    }
    return false;
}
