// JPEG files through libjpeg-turbo's TurboJPEG interface (errors come back as values, no long
// jumps), BMP files by our own writer.
#include "platform/imaging/imaging_file.h"

#include <cerrno>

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
int WriteWholeFile(const std::string& fileName, const std::string& bytes, int* errorNumber)
{
    if (fileName.empty() || bytes.empty()) {
        *errorNumber = ENOENT;  // what the system says of an empty name
        return IMAGE_INVALID;
    }
    return ReplaceFileWhole(fileName, bytes, FileMode::UserUmask, errorNumber) ? IMAGE_SUCCESS : IMAGE_FILE_ERROR;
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
    tjhandle handle = tjInitCompress();
    if (handle == nullptr)
        return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, bitmap.pixels, bitmap.width, bitmap.bytesPerLine, bitmap.height, TJPF_BGR,
                                   &jpeg, &size, TJSAMP_420, JpegQualityFromFactor(qualityFactor), 0);
    std::string out;
    if (failed == 0 && jpeg != nullptr)
        out.assign(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(handle);
    return out;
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
    const std::string bytes =
        format == FILE_FORMAT_JPEG ? ImageEncodeJpeg(bitmap, qualityFactor) : ImageEncodeBmp(bitmap);
    if (bytes.empty()) {
        error = ENOMEM;
        return IMAGE_NO_MEMORY;
    }
    return WriteWholeFile(fileName, bytes, &error);
}
