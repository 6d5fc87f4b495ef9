// libjpeg-turbo (libjpeg and turbojpeg), libsodium and dlib, static for Windows: a JPEG made with
// one API and read with the other, a hash and a password hash, and dlib's frontal face detector
// over a plain picture. Exits 0 when every check holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <dlib/image_processing/frontal_face_detector.h>
#include <sodium.h>

namespace {

bool Check(bool ok, const char* what)
{
    std::printf("%-44s %s\n", what, ok ? "ok" : "FAILED");
    return ok;
}

constexpr int kSide = 8;

// An 8x8 grey gradient written with libjpeg's API and read back with turbojpeg's.
bool JpegRoundTrip()
{
    unsigned char pixels[kSide * kSide];
    for (int i = 0; i < kSide * kSide; ++i) {
        pixels[i] = static_cast<unsigned char>(16 * (i % kSide) + 8 * (i / kSide));
    }
    jpeg_compress_struct compress{};
    jpeg_error_mgr errors{};
    compress.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compress);
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_size = 0;
    jpeg_mem_dest(&compress, &jpeg, &jpeg_size);
    compress.image_width = kSide;
    compress.image_height = kSide;
    compress.input_components = 1;
    compress.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&compress);
    jpeg_set_quality(&compress, 95, TRUE);
    jpeg_start_compress(&compress, TRUE);
    for (int y = 0; y < kSide; ++y) {
        JSAMPROW row = pixels + y * kSide;
        jpeg_write_scanlines(&compress, &row, 1);
    }
    jpeg_finish_compress(&compress);
    jpeg_destroy_compress(&compress);

    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    unsigned char back[kSide * kSide] = {};
    const bool read = decoder != nullptr &&
                      tjDecompressHeader3(decoder, jpeg, jpeg_size, &width, &height, &subsampling, &colorspace) == 0 &&
                      width == kSide && height == kSide &&
                      tjDecompress2(decoder, jpeg, jpeg_size, back, kSide, 0, kSide, TJPF_GRAY, 0) == 0;
    tjDestroy(decoder);
    std::free(jpeg);
    int worst = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        worst = std::max(worst, std::abs(back[i] - pixels[i]));
    }
    return read && worst <= 8;
}

bool Sha256()
{
    // The "abc" example of FIPS 180-2.
    const unsigned char expected[crypto_hash_sha256_BYTES] = {
        0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
        0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>("abc"), 3);
    return std::memcmp(digest, expected, sizeof digest) == 0;
}

// The station's password hash: Argon2id in libsodium's string form, at its smallest cost.
bool PasswordHash()
{
    char stored[crypto_pwhash_STRBYTES];
    const char password[] = "badge-office";
    if (crypto_pwhash_str(stored, password, std::strlen(password), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0) {
        return false;
    }
    return std::strncmp(stored, "$argon2id$", 10) == 0 &&
           crypto_pwhash_str_verify(stored, password, std::strlen(password)) == 0 &&
           crypto_pwhash_str_verify(stored, "badge-offic", std::strlen(password) - 1) != 0;
}

bool NoFaceInPlainPicture()
{
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    dlib::array2d<unsigned char> picture(120, 160);
    dlib::assign_all_pixels(picture, 128);
    return detector(picture).empty();
}

}  // namespace

int main()
{
    bool ok = Check(JpegRoundTrip(), "libjpeg encodes, turbojpeg decodes");
    ok = Check(sodium_init() >= 0, "libsodium starts") && ok;
    ok = Check(Sha256(), "SHA-256 of \"abc\"") && ok;
    ok = Check(PasswordHash(), "Argon2id password hash and its check") && ok;
    ok = Check(NoFaceInPlainPicture(), "dlib face detector, no face in a plain picture") && ok;
    return ok ? 0 : 1;
}
