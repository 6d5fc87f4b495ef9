// Frame acquisition: one stream read per call, JPEG decoding of compressed frames and the
// conversion to the caller's format that was chosen when streaming started. Buffers are
// allocated by the first read after a stream start and reused for every later frame.
#include "camera_link/link_internal.h"

#include <chrono>
#include <cstdlib>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

namespace {

// How long a frame read waits for the frame lock before giving the frame up.
constexpr auto FRAME_LOCK_TIMEOUT = std::chrono::milliseconds(3000);

// A zeroed buffer from calloc, which takes fresh pages from the system already zeroed instead of
// writing them: a page is then first touched when a frame is written into it (the compressed
// frame fills only the start of the read buffer), not all at once here.
uint8_t* Allocate(uint32_t size)
{
    return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

// The preview's picture (format 2) comes from a planar frame: the decoder writes its planes
// straight from the inverse DCT and one pass turns them into the picture, which skips packing and
// unpacking the 4:2:2 pairs. The picture is the one the packed frame converts to whenever every
// pixel is decoded, that is for widths in whole MCUs (16) and heights in whole bands (8); other
// sizes keep the packed frame.
bool ConvertsFromPlanar()
{
    return g_Link.convertFrame == ConvertPackedToFormat2 && g_Link.mode.width % 16 == 0 && g_Link.mode.height % 8 == 0;
}

// Decodes the compressed frame in the read buffer into the decode buffer (packed, or planar
// when `planar`). False when the frame does not decode, is not the configured output size, or
// its entropy data ends before its last block (the decode buffer may then hold part of it).
bool DecodeCompressed(uint32_t bytesRead, bool planar)
{
    JpegDecoder* decoder = g_Link.decoder;
    const int width = g_Link.mode.width;
    const int height = g_Link.mode.height;
    int frameWidth = 0;
    int frameHeight = 0;
    if (JpegDecodeHeader(decoder, g_Link.readBuffer, static_cast<int>(bytesRead), &frameWidth, &frameHeight) != JPEG_OK)
        return false;
    if (frameWidth != width || frameHeight != height)
        return false;
    const int result = planar ? JpegDecodeImagePlanar(decoder, g_Link.decodeBuffer, g_Link.decodeBufferAllocated)
                              : JpegDecodeImage(decoder, g_Link.decodeBuffer, g_Link.decodeBufferAllocated);
    return result == JPEG_OK && decoder->imageComplete;
}

}  // namespace

int CameraReadFrame(void* destination, int size, int* count)
{
    if (!CameraIsOpen())
        return CAMERA_FAILED;
    const uint32_t capacity = size < 0 ? 0 : static_cast<uint32_t>(size);
    const CameraModeRecord& m = g_Link.mode;

    if (m.format == FORMAT_RAW) {
        uint32_t bytesRead = 0;
        if (destination == nullptr || ChannelReadStream(destination, capacity, &bytesRead) != 0)
            return CAMERA_FAILED;
        if (count != nullptr)
            *count = static_cast<int>(bytesRead);
        g_Link.lastReadCount = bytesRead;
        return CAMERA_OK;
    }

    if (m.stream == 0 || g_Link.decodeBufferSize == 0)
        return CAMERA_FAILED;  // streaming was not started with a size
    if (destination == nullptr || capacity < g_Link.outputFrameSize)
        return CAMERA_BUFFER_SMALL;

    if (g_Link.decodeBuffer == nullptr) {
        g_Link.decodeBuffer = Allocate(g_Link.decodeBufferSize);
        if (g_Link.decodeBuffer == nullptr)
            return CAMERA_FAILED;
        g_Link.decodeBufferAllocated = g_Link.decodeBufferSize;
    }

    uint32_t bytesRead = 0;
    bool planar = false;
    if (m.compress == 1) {
        if (g_Link.readBuffer == nullptr || g_Link.readBufferAllocated != g_Link.readSize) {
            std::free(g_Link.readBuffer);
            g_Link.readBufferAllocated = 0;
            g_Link.readBuffer = Allocate(g_Link.readSize);
            if (g_Link.readBuffer == nullptr)
                return CAMERA_FAILED;
            g_Link.readBufferAllocated = g_Link.readSize;
        }
        if (ChannelReadStream(g_Link.readBuffer, g_Link.readSize, &bytesRead) != 0)
            return CAMERA_FAILED;
        std::unique_lock<std::timed_mutex> lock(*g_Link.frameLock, std::defer_lock);
        if (!lock.try_lock_for(FRAME_LOCK_TIMEOUT))
            return CAMERA_FAILED;
        planar = ConvertsFromPlanar();
        if (!DecodeCompressed(bytesRead, planar)) {
            g_Link.lastReadCount = bytesRead;
            return CAMERA_BAD_FRAME;
        }
    } else {
        // The read size may exceed the decode buffer only if the stream was started in
        // compressed mode and then switched; never read past the buffer.
        const uint32_t want =
            g_Link.readSize < g_Link.decodeBufferAllocated ? g_Link.readSize : g_Link.decodeBufferAllocated;
        if (ChannelReadStream(g_Link.decodeBuffer, want, &bytesRead) != 0)
            return CAMERA_FAILED;
        // A packed frame is exactly width x height x 2 bytes; a shorter one lost part of itself
        // on the way.
        if (bytesRead < g_Link.decodeBufferSize) {
            g_Link.lastReadCount = bytesRead;
            return CAMERA_BAD_FRAME;
        }
    }

    uint8_t* out = static_cast<uint8_t*>(destination);
    if (planar)
        ConvertPlanarToFormat2(out, m.width, m.height, g_Link.decodeBuffer);
    else
        g_Link.convertFrame(out, m.width, m.height, g_Link.decodeBuffer);
    if (count != nullptr)
        *count = static_cast<int>(g_Link.outputFrameSize);
    g_Link.lastReadCount = bytesRead;
    return CAMERA_OK;
}
