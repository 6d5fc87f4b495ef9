// Independent readers for written stills: libjpeg-turbo's own decoder (the libjpeg interface,
// not the one the station writes with) and Qt's image reader; and test pictures.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <QImage>
#include <QImageReader>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/imaging/imaging_kernel.h"
#include "virtual_camera/portrait_scene.h"

struct DecodedImage {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> rgb;  // R, G, B per pixel, top row first
};

namespace oracle_detail {
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
inline void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
}  // namespace oracle_detail

// Decodes a JPEG file with libjpeg; false when it is not a readable JPEG.
inline bool DecodeJpegFile(const std::string& path, DecodedImage* out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct info;
    oracle_detail::ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = oracle_detail::OnError;
    // No object with a destructor lives between here and a long jump back.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->components = info.num_components;
    out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->rgb.data() + static_cast<size_t>(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

// Reads a file with Qt's image reader as RGB888; a null image when it cannot.
inline QImage ReadWithQt(const std::string& path, QByteArray* format = nullptr)
{
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (format != nullptr)
        *format = QImageReader::imageFormat(QString::fromStdString(path));  // by content
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB888);
}

// A Qt image's pixels as a decoded picture, to check with the same oracles as libjpeg's.
inline DecodedImage DecodedFromQt(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    DecodedImage decoded;
    decoded.width = rgb.width();
    decoded.height = rgb.height();
    for (int y = 0; y < decoded.height; ++y)
        decoded.rgb.insert(decoded.rgb.end(), rgb.constScanLine(y), rgb.constScanLine(y) + decoded.width * 3);
    return decoded;
}

// Mean absolute difference per channel between a decoded picture and an image record.
inline double MeanDifference(const DecodedImage& decoded, const ImageBitmap& bitmap)
{
    double sum = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t* a = &decoded.rgb[(static_cast<size_t>(y) * decoded.width + x) * 3];
            const uint8_t* b = ImageRow(bitmap, y) + x * 3;
            sum += std::abs(a[0] - b[2]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[0]);
        }
    return sum / (3.0 * bitmap.width * bitmap.height);
}

// The virtual camera's portrait at `width` x `height` as an image record.
inline void MakePortrait(ImageBitmap* bitmap, int width, int height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    SceneView view;
    view.grain = 0;
    RenderPortrait(rgb.data(), width, height, view);
    ImageAllocate(bitmap, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            ImagePutPixel(bitmap, y, x, MakeColour(p[0], p[1], p[2]));
        }
}
