// Frame acquisition: one stream read per call, JPEG decoding of compressed frames and the
// conversion to the caller's format that was chosen when streaming started. Buffers are
// allocated by the first read after a stream start and reused for every later frame.
#include "camera_link/camera_link.h"

#include <cstdlib>
#include <string>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

namespace {

// A zeroed buffer from calloc, which takes fresh pages from the system already zeroed instead of
// writing them: a page is then first touched when a frame is written into it (the compressed
// frame fills only the start of the read buffer), not all at once here.
uint8_t* Allocate(uint32_t size)
{
    return static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
}

Status NoBuffer(const char* which, uint32_t size)
{
    return Failure(Cause::NoMemory, std::string("no ") + which + " buffer of " + std::to_string(size) + " bytes");
}

Status StreamReadFailed()
{
    return Failure(Cause::Io, "the stream read failed");
}

// A frame the stream gave of `bytes` bytes that is not whole or does not decode.
Status BadFrame(const char* why, uint32_t bytes)
{
    return Failure(Cause::BadFrame, std::string(why) + " (" + std::to_string(bytes) + " bytes)");
}

}  // namespace

// The preview's picture (format 2) comes from a planar frame: the decoder writes its planes
// straight from the inverse DCT and one pass turns them into the picture, which skips packing and
// unpacking the 4:2:2 pairs. The picture is the one the packed frame converts to whenever every
// pixel is decoded, that is for widths in whole MCUs (16) and heights in whole bands (8); other
// sizes keep the packed frame.
bool CameraLink::ConvertsFromPlanar() const
{
    return m_State.convertFrame == ConvertPackedToFormat2 && m_State.mode.width % 16 == 0 &&
           m_State.mode.height % 8 == 0;
}

// Decodes the compressed frame in the read buffer into the decode buffer (packed, or planar
// when `planar`). False when the frame does not decode, is not the configured output size, or
// its entropy data ends before its last block (the decode buffer may then hold part of it).
bool CameraLink::DecodeCompressed(uint32_t bytesRead, bool planar)
{
    JpegDecoder* decoder = m_State.decoder;
    const int width = m_State.mode.width;
    const int height = m_State.mode.height;
    int frameWidth = 0;
    int frameHeight = 0;
    if (JpegDecodeHeader(decoder, m_State.readBuffer, static_cast<int>(bytesRead), &frameWidth, &frameHeight) !=
        JPEG_OK)
        return false;
    if (frameWidth != width || frameHeight != height)
        return false;
    const int result = planar ? JpegDecodeImagePlanar(decoder, m_State.decodeBuffer, m_State.decodeBufferAllocated)
                              : JpegDecodeImage(decoder, m_State.decodeBuffer, m_State.decodeBufferAllocated);
    return result == JPEG_OK && decoder->imageComplete;
}

// A compressed-mode frame into the read buffer, decoded into the decode buffer. A driver may
// answer with a packed frame instead (ReadStream), which is then used where it lies.
Status CameraLink::ReadCompressedFrame(const uint8_t** source, bool* planar)
{
    if (m_State.readBuffer == nullptr || m_State.readBufferAllocated != m_State.readSize) {
        std::free(m_State.readBuffer);
        m_State.readBufferAllocated = 0;
        m_State.readBuffer = Allocate(m_State.readSize);
        if (m_State.readBuffer == nullptr)
            return NoBuffer("read", m_State.readSize);
        m_State.readBufferAllocated = m_State.readSize;
    }
    uint32_t bytesRead = 0;
    StreamFrame kind = StreamFrame::AsAsked;
    if (ChannelReadStream(m_State.readBuffer, m_State.readSize, &bytesRead, &kind) != 0)
        return StreamReadFailed();
    m_State.lastReadCount = bytesRead;
    if (kind == StreamFrame::Packed) {
        // The read buffer (three bytes a pixel) holds a whole packed frame (two).
        if (bytesRead < m_State.decodeBufferSize)
            return BadFrame("a packed frame that is not whole", bytesRead);
        *source = m_State.readBuffer;
        *planar = false;
        return Success();
    }
    *planar = ConvertsFromPlanar();
    if (!DecodeCompressed(bytesRead, *planar))
        return BadFrame("a compressed frame that does not decode, is not whole or has another size", bytesRead);
    *source = m_State.decodeBuffer;
    return Success();
}

// A packed-mode frame, read straight into the decode buffer.
Status CameraLink::ReadPackedFrame(const uint8_t** source)
{
    // The read size may exceed the decode buffer only if the stream was started in compressed
    // mode and then switched; never read past the buffer.
    const uint32_t want =
        m_State.readSize < m_State.decodeBufferAllocated ? m_State.readSize : m_State.decodeBufferAllocated;
    uint32_t bytesRead = 0;
    if (ChannelReadStream(m_State.decodeBuffer, want, &bytesRead) != 0)
        return StreamReadFailed();
    m_State.lastReadCount = bytesRead;
    // A packed frame is exactly width x height x 2 bytes; a shorter one lost part of itself on
    // the way.
    if (bytesRead < m_State.decodeBufferSize)
        return BadFrame("a packed frame that is not whole", bytesRead);
    *source = m_State.decodeBuffer;
    return Success();
}

Status CameraLink::CameraReadFrame(void* destination, int size, int* count)
{
    if (!IsOpen())
        return Failure(Cause::NotOpen, "the camera link is not open");
    const uint32_t capacity = size < 0 ? 0 : static_cast<uint32_t>(size);
    const CameraModeRecord& m = m_State.mode;

    if (m.format == FORMAT_RAW) {
        uint32_t bytesRead = 0;
        if (destination == nullptr)
            return Failure(Cause::BadArgument, "no buffer for the frame");
        if (ChannelReadStream(destination, capacity, &bytesRead) != 0)
            return StreamReadFailed();
        if (count != nullptr)
            *count = static_cast<int>(bytesRead);
        m_State.lastReadCount = bytesRead;
        return Success();
    }

    if (m.stream == 0 || m_State.decodeBufferSize == 0)
        return Failure(Cause::NotNow, "streaming was not started with a size");
    if (destination == nullptr)
        return Failure(Cause::BadArgument, "no buffer for the frame");
    if (capacity < m_State.outputFrameSize)
        return Failure(Cause::BadArgument, "a buffer of " + std::to_string(capacity) + " bytes for a frame of " +
                                               std::to_string(m_State.outputFrameSize));

    if (m_State.decodeBuffer == nullptr) {
        m_State.decodeBuffer = Allocate(m_State.decodeBufferSize);
        if (m_State.decodeBuffer == nullptr)
            return NoBuffer("decode", m_State.decodeBufferSize);
        m_State.decodeBufferAllocated = m_State.decodeBufferSize;
    }

    const uint8_t* source = nullptr;
    bool planar = false;
    Status read = m.compress == 1 ? ReadCompressedFrame(&source, &planar) : ReadPackedFrame(&source);
    if (!read.Ok())
        return read;

    uint8_t* out = static_cast<uint8_t*>(destination);
    if (planar)
        ConvertPlanarToFormat2(out, m.width, m.height, source);
    else
        m_State.convertFrame(out, m.width, m.height, source);
    if (count != nullptr)
        *count = static_cast<int>(m_State.outputFrameSize);
    return Success();
}
