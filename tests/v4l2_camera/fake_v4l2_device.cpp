// The fake V4L2 device: enumeration, negotiation, controls, streaming and the scene's frames.
#include "fake_v4l2_device.h"

#include <sys/mman.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/picture_pipeline.h"

namespace v4l2test {

namespace {

constexpr int FAKE_FD = 42;
constexpr long OFFSET_SHIFT = 24;  // buffer i is mapped at offset i << 24

uint32_t FourccOf(FrameKind kind)
{
    switch (kind) {
    case FrameKind::Yuyv:
        return V4L2_PIX_FMT_YUYV;
    case FrameKind::H264:
        return V4L2_PIX_FMT_H264;
    default:
        return V4L2_PIX_FMT_MJPEG;
    }
}

}  // namespace

FakeV4l2Device::FakeV4l2Device(const FakeConfig& config, Clock& clock) : m_Config(config), m_Clock(clock)
{
    if (config.head == HeadKind::Absolute) {
        // Pan and tilt in arc seconds, one-second steps; a 1x..5x zoom in focal-length units.
        m_Controls[V4L2_CID_PAN_ABSOLUTE] = {-180 * 3600, 180 * 3600, 1, 0, 0};
        m_Controls[V4L2_CID_TILT_ABSOLUTE] = {-90 * 3600, 90 * 3600, 1, 0, 0};
        m_Controls[V4L2_CID_ZOOM_ABSOLUTE] = {100, 500, 1, 100, 100};
    }
    m_Controls[V4L2_CID_BRIGHTNESS] = {0, 255, 1, 128, 128};
    m_Controls[V4L2_CID_AUTO_WHITE_BALANCE] = {0, 1, 1, 1, 1};
    m_Controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {2800, 6500, 10, 4600, 4600};
    m_Controls[V4L2_CID_EXPOSURE_AUTO] = {0, 3, 1, 3, 3};
    m_Controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {3, 2047, 1, 250, 250};
    m_Controls[V4L2_CID_SHARPNESS] = {0, 7, 1, 3, 3};
}

int FakeV4l2Device::Fail(int error)
{
    errno = error;
    return -1;
}

std::vector<std::string> FakeV4l2Device::ListDevices()
{
    if (m_Config.absent)
        return {};
    return {m_Config.path};
}

bool FakeV4l2Device::IsCharDevice(const std::string& path)
{
    return !m_Config.absent && !m_Gone && path == m_Config.path;
}

int FakeV4l2Device::Open(const std::string& path, int)
{
    if (m_Config.absent || m_Gone || path != m_Config.path)
        return Fail(ENOENT);
    if (m_Config.busy)
        return Fail(EBUSY);
    ++m_OpenFds;
    return FAKE_FD;
}

int FakeV4l2Device::Close(int fd)
{
    if (fd != FAKE_FD || m_OpenFds == 0)
        return Fail(EBADF);
    --m_OpenFds;
    m_Streaming = false;
    return 0;
}

int32_t FakeV4l2Device::ControlValue(uint32_t id) const
{
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? 0 : it->second.value;
}

int FakeV4l2Device::Ioctl(int fd, unsigned long request, void* arg)
{
    if (fd != FAKE_FD || m_OpenFds == 0)
        return Fail(EBADF);
    if (m_Gone)
        return Fail(ENODEV);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::strncpy(reinterpret_cast<char*>(cap->driver), "uvcvideo", sizeof cap->driver);
        // A card name that fills the field without a terminator, as the kernel allows.
        std::strncpy(reinterpret_cast<char*>(cap->card), m_Config.card.c_str(), sizeof cap->card);
        std::strncpy(reinterpret_cast<char*>(cap->bus_info), m_Config.bus.c_str(), sizeof cap->bus_info);
        cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index != 0)
            return Fail(EINVAL);
        desc->pixelformat = FourccOf(m_Config.kind);
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        if (size->pixel_format != FourccOf(m_Config.kind) || size->index >= m_Config.sizes.size())
            return Fail(EINVAL);
        size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size->discrete.width = static_cast<uint32_t>(m_Config.sizes[size->index].first);
        size->discrete.height = static_cast<uint32_t>(m_Config.sizes[size->index].second);
        return 0;
    }
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Fail(EINVAL);
        if (m_Streaming && request == VIDIOC_S_FMT)
            return Fail(EBUSY);
        // The nearest size not larger, as drivers do; the device's own format always.
        std::pair<int, int> best = m_Config.sizes.front();
        for (const auto& s : m_Config.sizes)
            if (s.first <= static_cast<int>(fmt->fmt.pix.width) && s.second <= static_cast<int>(fmt->fmt.pix.height) &&
                s.first * s.second >= best.first * best.second)
                best = s;
        fmt->fmt.pix.width = static_cast<uint32_t>(best.first);
        fmt->fmt.pix.height = static_cast<uint32_t>(best.second);
        fmt->fmt.pix.pixelformat = FourccOf(m_Config.kind);
        fmt->fmt.pix.field = V4L2_FIELD_NONE;
        fmt->fmt.pix.sizeimage = static_cast<uint32_t>(best.first * best.second * 2);
        if (request == VIDIOC_S_FMT) {
            m_Width = best.first;
            m_Height = best.second;
        }
        return 0;
    }
    case VIDIOC_S_PARM:
        return 0;
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        if (req->memory != V4L2_MEMORY_MMAP || m_Streaming || (req->count > 0 && m_Mapped > 0))
            return Fail(EBUSY);
        const uint32_t count = std::min<uint32_t>(req->count, 8);
        m_Buffers.assign(count, std::vector<uint8_t>(static_cast<size_t>(m_Width) * m_Height * 3 + 4096));
        m_Queued.assign(count, false);
        req->count = count;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (buf->index >= m_Buffers.size() || buf->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        if (request == VIDIOC_QUERYBUF) {
            buf->length = static_cast<uint32_t>(m_Buffers[buf->index].size());
            buf->m.offset = static_cast<uint32_t>(static_cast<long>(buf->index) << OFFSET_SHIFT);
            return 0;
        }
        if (m_Queued[buf->index])
            return Fail(EINVAL);
        m_Queued[buf->index] = true;
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        if (!m_Streaming || m_Config.stalled)
            return Fail(EAGAIN);
        for (size_t i = 0; i < m_Queued.size(); ++i) {
            if (!m_Queued[i])
                continue;
            if (m_Config.goneAfter > 0 && m_FramesMade >= m_Config.goneAfter) {
                m_Gone = true;
                return Fail(ENODEV);
            }
            m_Queued[i] = false;
            buf->index = static_cast<uint32_t>(i);
            buf->flags = 0;
            MakeFrame(m_Buffers[i], &buf->bytesused);
            return 0;
        }
        return Fail(EAGAIN);
    }
    case VIDIOC_STREAMON:
        if (m_Buffers.empty())
            return Fail(EINVAL);
        m_Streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        m_Streaming = false;
        std::fill(m_Queued.begin(), m_Queued.end(), false);
        return 0;
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        const auto it = m_Controls.find(q->id);
        if (it == m_Controls.end())
            return Fail(EINVAL);
        q->type = V4L2_CTRL_TYPE_INTEGER;
        q->minimum = it->second.minimum;
        q->maximum = it->second.maximum;
        q->step = it->second.step;
        q->default_value = it->second.defaultValue;
        q->flags = 0;
        return 0;
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto* c = static_cast<v4l2_control*>(arg);
        const auto it = m_Controls.find(c->id);
        if (it == m_Controls.end())
            return Fail(EINVAL);
        if (request == VIDIOC_G_CTRL) {
            c->value = it->second.value;
            return 0;
        }
        const FakeControl& k = it->second;
        if (c->value < k.minimum || c->value > k.maximum || (c->value - k.minimum) % k.step != 0)
            return Fail(ERANGE);
        it->second.value = c->value;
        return 0;
    }
    default:
        return Fail(ENOTTY);
    }
}

void* FakeV4l2Device::Mmap(size_t length, int fd, long offset)
{
    const size_t index = static_cast<size_t>(offset >> OFFSET_SHIFT);
    if (fd != FAKE_FD || index >= m_Buffers.size() || length != m_Buffers[index].size() ||
        offset != static_cast<long>(index) << OFFSET_SHIFT)
        return MAP_FAILED;
    ++m_Mapped;
    return m_Buffers[index].data();
}

int FakeV4l2Device::Munmap(void*, size_t)
{
    --m_Mapped;
    return 0;
}

int FakeV4l2Device::PollIn(int fd, int timeoutMs)
{
    m_PollTimeouts.push_back(timeoutMs);
    if (fd != FAKE_FD || m_Gone)
        return -1;
    const bool queued = std::find(m_Queued.begin(), m_Queued.end(), true) != m_Queued.end();
    if (m_Streaming && queued && !m_Config.stalled) {
        if (m_Config.goneAfter > 0 && m_FramesMade >= m_Config.goneAfter) {
            m_Gone = true;
            return -1;
        }
        return 1;
    }
    m_Clock.SleepMs(timeoutMs);  // nothing comes: the whole timeout passes
    return 0;
}

// ---- Frames --------------------------------------------------------------------------------

// The full frame spans 3.2 canvas units at the widest zoom (as the virtual camera's zoom 0)
// over fieldOfView degrees; pan right and tilt up turn the view over the canvas.
SceneView FakeV4l2Device::View() const
{
    SceneView view;
    const double unitsPerDegree = 3.2 / m_Config.fieldOfView;
    view.centreX = PORTRAIT_FACE_CENTRE.x + ControlValue(V4L2_CID_PAN_ABSOLUTE) / 3600.0 * unitsPerDegree;
    view.centreY = PORTRAIT_FACE_CENTRE.y - ControlValue(V4L2_CID_TILT_ABSOLUTE) / 3600.0 * unitsPerDegree;
    double optical = 1.0;
    if (HasControl(V4L2_CID_ZOOM_ABSOLUTE))
        optical = 100.0 / ControlValue(V4L2_CID_ZOOM_ABSOLUTE);
    view.fieldWidth = 3.2 * optical;
    view.grain = 0.0f;
    return view;
}

void FakeV4l2Device::MakeFrame(std::vector<uint8_t>& buffer, uint32_t* used)
{
    ++m_FramesMade;
    m_Rgb.resize(static_cast<size_t>(m_Width) * m_Height * 3);
    m_Sampler.Sample(View(), m_Width, m_Height, m_Rgb.data());
    std::vector<uint8_t> frame;
    if (m_Config.kind == FrameKind::Yuyv || m_Config.kind == FrameKind::H264) {
        frame.resize(static_cast<size_t>(m_Width) * m_Height * 2);
        ConvertRgbToPacked(m_Rgb.data(), m_Width, m_Height, frame.data());
    } else if (m_Config.kind == FrameKind::Mjpeg422) {
        frame = EncodeCameraFrame(m_Rgb.data(), m_Width, m_Height, 90);
    } else {
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        const int sampling = m_Config.kind == FrameKind::Mjpeg420 ? TJSAMP_420 : TJSAMP_422;
        if (tjCompress2(tj, m_Rgb.data(), m_Width, 0, m_Height, TJPF_RGB, &out, &size, sampling, 90, 0) == 0)
            frame.assign(out, out + size);
        tjFree(out);
        tjDestroy(tj);
    }
    const size_t n = std::min(frame.size(), buffer.size());
    std::memcpy(buffer.data(), frame.data(), n);
    *used = static_cast<uint32_t>(n);
}

}  // namespace v4l2test
