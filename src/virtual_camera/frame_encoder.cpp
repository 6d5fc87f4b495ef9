// Camera-layout JPEG encoding through libjpeg-turbo.
#include "virtual_camera/frame_encoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "virtual_camera/jpeg_memory.h"

namespace {

// The camera's layout on a created compressor: baseline, the standard Huffman tables (which the
// camera never transmits), ids 1..3, Y sampled 2x1, no restart markers; the quantisation tables
// given, else those of `quality`.
void SetCameraLayout(jpeg_compress_struct& cinfo, int width, int height, int quality, const FrameQuantTables* tables)
{
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = FALSE;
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
}

// Compresses the R, G, B rows (top row first) and finishes the stream.
void CompressRows(jpeg_compress_struct& cinfo, const uint8_t* rgb, int width)
{
    jpeg_start_compress(&cinfo, TRUE);
    const int stride = width * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
}

// A camera frame without its DHT segments, empty when the encoder fails. All libjpeg calls live
// here, with no C++ objects that need destruction across the longjmp.
std::vector<uint8_t> Encode(const uint8_t* rgb, int width, int height, int quality, const FrameQuantTables* tables)
{
    jpeg_compress_struct cinfo{};
    JpegErrorTrap trap{};
    trap.Install(reinterpret_cast<j_common_ptr>(&cinfo));
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    SetCameraLayout(cinfo, width, height, quality, tables);
    CompressRows(cinfo, rgb, width);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    if (!StripHuffmanTablesInPlace(out))
        out.clear();
    return out;
}

// A destination writing into a vector: it grows only when a frame is larger than any before.
struct VectorDestination {
    jpeg_destination_mgr mgr;
    std::vector<uint8_t>* out;
    size_t used;
};

void InitVector(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->capacity());
    d->mgr.next_output_byte = d->out->data();
    d->mgr.free_in_buffer = d->out->size();
}

boolean GrowVector(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const size_t old = d->out->size();
    d->out->resize(old * 2);
    d->mgr.next_output_byte = d->out->data() + old;
    d->mgr.free_in_buffer = d->out->size() - old;
    return TRUE;
}

void TermVector(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->used = d->out->size() - d->mgr.free_in_buffer;
}

}  // namespace

// The stream's compressor: created at the first frame, kept (with its memory) until the encoder
// goes; a failed frame aborts it and leaves it ready for the next.
struct CameraFrameEncoder::Compressor : JpegStreamObject<jpeg_compress_struct> {
    VectorDestination dest{};

    // As Encode, into a vector; the vector may grow inside libjpeg's callbacks, and a failure
    // leaves it valid (its length is then meaningless).
    bool Encode(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables, std::vector<uint8_t>* out)
    {
        if (setjmp(trap.jump)) {
            Recover();
            return false;
        }
        CreateOnce();
        dest.mgr.init_destination = InitVector;
        dest.mgr.empty_output_buffer = GrowVector;
        dest.mgr.term_destination = TermVector;
        dest.out = out;
        cinfo.dest = &dest.mgr;
        SetCameraLayout(cinfo, width, height, 0, &tables);
        CompressRows(cinfo, rgb, width);
        return true;
    }
};

CameraFrameEncoder::CameraFrameEncoder() : m_Compressor(std::make_unique<Compressor>())
{
}

CameraFrameEncoder::~CameraFrameEncoder() = default;

bool CameraFrameEncoder::Encode(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables,
                                std::vector<uint8_t>* out)
{
    // A first guess that holds any frame at these quality levels: no growth later.
    const size_t guess = static_cast<size_t>(width) * height * 2 + 4096;
    if (out->capacity() < guess)
        out->reserve(guess);
    if (!m_Compressor->Encode(rgb, width, height, tables, out)) {
        out->clear();
        return false;
    }
    out->resize(m_Compressor->dest.used);
    return StripHuffmanTablesInPlace(*out);
}

bool StripHuffmanTablesInPlace(std::vector<uint8_t>& jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    size_t write = 2;
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const int marker = (jpeg[pos] << 8) | jpeg[pos + 1];
        const size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
        if ((marker & 0xFF00) != 0xFF00 || length < 2 || pos + 2 + length > jpeg.size())
            return false;
        if (marker == 0xFFDA) {
            const size_t rest = jpeg.size() - pos;
            std::memmove(jpeg.data() + write, jpeg.data() + pos, rest);
            jpeg.resize(write + rest);
            return true;
        }
        if (marker != 0xFFC4) {
            std::memmove(jpeg.data() + write, jpeg.data() + pos, 2 + length);
            write += 2 + length;
        }
        pos += 2 + length;
    }
    return false;
}

std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, int quality)
{
    return Encode(rgb, width, height, quality, nullptr);
}

std::vector<uint8_t> EncodeCameraFrame(const uint8_t* rgb, int width, int height, const FrameQuantTables& tables)
{
    return Encode(rgb, width, height, 0, &tables);
}

bool StripHuffmanTables(std::vector<uint8_t>& jpeg)
{
    std::vector<uint8_t> stripped = jpeg;  // `jpeg` stays as it was when the data is refused
    if (!StripHuffmanTablesInPlace(stripped))
        return false;
    jpeg.swap(stripped);
    return true;
}
