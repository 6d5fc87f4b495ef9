// Qt's JPEG plugin and turbojpeg in one static program, as in the station: each reads what the
// other wrote, which holds only when both use the one libjpeg linked into the program.
// Exits 0 when both directions read back the picture.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <turbojpeg.h>
#include <vector>

namespace {

constexpr int kSide = 16;
// Quality 95 without chroma subsampling keeps a smooth gradient within a few levels.
constexpr int kQuality = 95;
constexpr int kTolerance = 12;

// A smooth colour gradient, RGB, kSide x kSide.
std::vector<unsigned char> Gradient()
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            rgb.push_back(static_cast<unsigned char>(16 * x));
            rgb.push_back(static_cast<unsigned char>(16 * y));
            rgb.push_back(128);
        }
    }
    return rgb;
}

bool Near(const unsigned char* got, const std::vector<unsigned char>& want)
{
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::abs(got[i] - want[i]) > kTolerance) {
            return false;
        }
    }
    return true;
}

bool QtReadsTurbojpeg(const std::vector<unsigned char>& rgb)
{
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_size = 0;
    const bool written = encoder != nullptr && tjCompress2(encoder, rgb.data(), kSide, 0, kSide, TJPF_RGB, &jpeg,
                                                           &jpeg_size, TJSAMP_444, kQuality, 0) == 0;
    tjDestroy(encoder);
    QImage image;
    const bool read = written && image.loadFromData(jpeg, static_cast<int>(jpeg_size), "JPEG");
    tjFree(jpeg);
    if (!read || image.size() != QSize(kSide, kSide)) {
        return false;
    }
    image = image.convertToFormat(QImage::Format_RGB888);
    std::vector<unsigned char> got;
    for (int y = 0; y < kSide; ++y) {
        got.insert(got.end(), image.constScanLine(y), image.constScanLine(y) + 3 * kSide);
    }
    return Near(got.data(), rgb);
}

bool TurbojpegReadsQt(const std::vector<unsigned char>& rgb)
{
    QImage image(rgb.data(), kSide, kSide, 3 * kSide, QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", kQuality)) {
        return false;
    }
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> got(rgb.size());
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const bool read = decoder != nullptr && tjDecompress2(decoder, data, static_cast<unsigned long>(jpeg.size()),
                                                          got.data(), kSide, 0, kSide, TJPF_RGB, 0) == 0;
    tjDestroy(decoder);
    return read && Near(got.data(), rgb);
}

bool Check(bool ok, const char* what)
{
    std::printf("%-36s %s\n", what, ok ? "ok" : "FAILED");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::vector<unsigned char> rgb = Gradient();
    bool ok = Check(QtReadsTurbojpeg(rgb), "Qt reads what turbojpeg wrote");
    ok = Check(TurbojpegReadsQt(rgb), "turbojpeg reads what Qt wrote") && ok;
    return ok ? 0 : 1;
}
