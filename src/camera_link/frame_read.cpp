// Frame acquisition: one stream read per call, JPEG decoding of compressed frames and the
// conversion to the caller's format that was chosen when streaming started. Buffers are
// allocated by the first read after a stream start and reused for every later frame.
#include "camera_link/link_internal.h"

#include <chrono>
#include <new>

#include "frame_decoder/jpeg_decoder.h"

namespace {

// How long a frame read waits for the frame lock before giving the frame up.
constexpr auto FRAME_LOCK_TIMEOUT = std::chrono::milliseconds(3000);

uint8_t* Allocate(uint32_t size)
{
    return new (std::nothrow) uint8_t[size == 0 ? 1 : size]();
}

// Decodes the compressed frame in the read buffer into the decode buffer. A frame that does not
// decode, or whose size is not the configured output size, leaves the previous picture there.
void DecodeCompressed(uint32_t bytesRead)
{
    JpegDecoder* decoder = g_Link.decoder;
    const int width = g_Link.mode.width;
    const int height = g_Link.mode.height;
    int frameWidth = 0;
    int frameHeight = 0;
    if (JpegDecodeHeader(decoder, g_Link.readBuffer, static_cast<int>(bytesRead), &frameWidth, &frameHeight) != JPEG_OK)
        return;
    if (frameWidth != width || frameHeight != height)
        return;
    JpegDecodeImage(decoder, g_Link.decodeBuffer, g_Link.decodeBufferAllocated);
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
    if (m.compress == 1) {
        if (g_Link.readBuffer == nullptr || g_Link.readBufferAllocated != g_Link.readSize) {
            delete[] g_Link.readBuffer;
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
        DecodeCompressed(bytesRead);
    } else {
        // The read size may exceed the decode buffer only if the stream was started in
        // compressed mode and then switched; never read past the buffer.
        const uint32_t want =
            g_Link.readSize < g_Link.decodeBufferAllocated ? g_Link.readSize : g_Link.decodeBufferAllocated;
        if (ChannelReadStream(g_Link.decodeBuffer, want, &bytesRead) != 0)
            return CAMERA_FAILED;
    }

    uint8_t* out = static_cast<uint8_t*>(destination);
    g_Link.convertFrame(out, m.width, m.height, g_Link.decodeBuffer);
    if (count != nullptr)
        *count = static_cast<int>(g_Link.outputFrameSize);
    g_Link.lastReadCount = bytesRead;
    return CAMERA_OK;
}
