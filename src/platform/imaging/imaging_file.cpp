// JPEG files through libjpeg-turbo's TurboJPEG interface (errors come back as values, no long
// jumps), BMP files by our own writer.
#include "platform/imaging/imaging_file.h"

#include <cerrno>
#include <climits>
#include <string_view>

#include <turbojpeg.h>

#include "platform/whole_file.h"

namespace {

// The capture bitmap's resolution (96 dots per inch), written into BMP files.
constexpr int32_t PELS_PER_METRE = 3782;

void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Writes `bytes` to `fileName` whole, through a temporary file renamed over the name: the old
// file stays as it was when the write fails, and a symbolic link at the name is replaced rather
// than followed. Stills get the user's usual permissions (the umask), like any new document.
int WriteWholeFile(const std::string& fileName, std::string_view bytes, int* errorNumber)
{
    if (fileName.empty() || bytes.empty()) {
        *errorNumber = ENOENT;  // what the system says of an empty name
        return IMAGE_INVALID;
    }
    return ReplaceFileWhole(fileName, bytes, FileMode::UserUmask, errorNumber) ? IMAGE_SUCCESS : IMAGE_FILE_ERROR;
}

// A JPEG compressor kept from one still to the next: making one allocates its tables and work
// memory each time. Its output buffer is sized once for the largest image so far (tjBufSize, the
// most any image of that size can take), so compressing never reallocates it. One per thread, as
// a compressor must not be shared; the station uses only its user-interface thread.
class JpegCompressor {
public:
    JpegCompressor() = default;
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;
    ~JpegCompressor()
    {
        tjFree(m_pBuffer);
        if (m_hCompressor != nullptr)
            tjDestroy(m_hCompressor);
    }

    // The JPEG file of `bitmap` at `quality`, valid until the next call; empty on failure.
    std::string_view Compress(const ImageBitmap& bitmap, int quality)
    {
        if (m_hCompressor == nullptr)
            m_hCompressor = tjInitCompress();
        const unsigned long needed = tjBufSize(bitmap.width, bitmap.height, TJSAMP_420);
        if (m_hCompressor == nullptr || needed == static_cast<unsigned long>(-1) || needed > INT_MAX)
            return {};
        if (needed > m_Capacity) {
            tjFree(m_pBuffer);
            m_pBuffer = tjAlloc(static_cast<int>(needed));
            m_Capacity = m_pBuffer != nullptr ? needed : 0;
            if (m_pBuffer == nullptr)
                return {};
        }
        unsigned long size = m_Capacity;
        if (tjCompress2(m_hCompressor, bitmap.pixels, bitmap.width, bitmap.bytesPerLine, bitmap.height, TJPF_BGR,
                        &m_pBuffer, &size, TJSAMP_420, quality, TJFLAG_NOREALLOC) != 0)
            return {};
        return {reinterpret_cast<const char*>(m_pBuffer), size};
    }

private:
    tjhandle m_hCompressor = nullptr;
    unsigned char* m_pBuffer = nullptr;
    unsigned long m_Capacity = 0;
};

std::string_view CompressJpeg(const ImageBitmap& bitmap, int qualityFactor)
{
    thread_local JpegCompressor compressor;
    return compressor.Compress(bitmap, JpegQualityFromFactor(qualityFactor));
}

}  // namespace

int JpegQualityFromFactor(int compressionFactor)
{
    const int factor = compressionFactor < 0 ? 0 : (compressionFactor > 255 ? 255 : compressionFactor);
    return 100 - (factor * 99 + 127) / 255;
}

std::string ImageEncodeBmp(const ImageBitmap& bitmap)
{
    if (!ImageIsAllocated(bitmap))
        return {};
    const uint32_t stride = static_cast<uint32_t>(ImageRowBytes(bitmap.width));
    const uint32_t imageBytes = stride * static_cast<uint32_t>(bitmap.height);
    constexpr uint32_t HEADERS = 14 + 40;
    std::string out;
    out.reserve(HEADERS + imageBytes);
    // File header: "BM", file size, two reserved words, offset of the pixels.
    out += "BM";
    Put32(out, HEADERS + imageBytes);
    Put32(out, 0);
    Put32(out, HEADERS);
    // Information header: positive height, so the bottom row comes first.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(bitmap.width));
    Put32(out, static_cast<uint32_t>(bitmap.height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);  // no compression
    Put32(out, imageBytes);
    Put32(out, PELS_PER_METRE);
    Put32(out, PELS_PER_METRE);
    Put32(out, 0);
    Put32(out, 0);
    const size_t rowBytes = static_cast<size_t>(bitmap.width) * 3;
    for (int row = bitmap.height - 1; row >= 0; --row) {
        const uint8_t* p = ImageRow(bitmap, row);
        out.append(reinterpret_cast<const char*>(p), rowBytes);
        out.append(stride - rowBytes, '\0');
    }
    return out;
}

std::string ImageEncodeJpeg(const ImageBitmap& bitmap, int qualityFactor)
{
    if (!ImageIsAllocated(bitmap))
        return {};
    return std::string(CompressJpeg(bitmap, qualityFactor));
}

int ImageWriteFile(const std::string& fileName, const ImageBitmap& bitmap, int format, int bitsPerPixel,
                   int qualityFactor, int* errorNumber)
{
    int ignored = 0;
    int& error = errorNumber != nullptr ? *errorNumber : ignored;
    error = 0;
    if (!ImageIsAllocated(bitmap) || bitsPerPixel != 24 || (format != FILE_FORMAT_JPEG && format != FILE_FORMAT_BMP)) {
        error = EINVAL;
        return IMAGE_INVALID;
    }
    // A JPEG file is written straight from the compressor's buffer.
    std::string bmp;
    std::string_view bytes;
    if (format == FILE_FORMAT_JPEG) {
        bytes = CompressJpeg(bitmap, qualityFactor);
    } else {
        bmp = ImageEncodeBmp(bitmap);
        bytes = bmp;
    }
    if (bytes.empty()) {
        error = ENOMEM;
        return IMAGE_NO_MEMORY;
    }
    return WriteWholeFile(fileName, bytes, &error);
}
