// V4L2 queries, controls and memory-mapped streaming through the seam.
#include "v4l2_camera/v4l2_device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Controls the backend may use; queried once at open.
constexpr uint32_t KNOWN_CONTROLS[] = {
    V4L2_CID_PAN_SPEED,
    V4L2_CID_TILT_SPEED,
    V4L2_CID_PAN_RELATIVE,
    V4L2_CID_TILT_RELATIVE,
    V4L2_CID_PAN_ABSOLUTE,
    V4L2_CID_TILT_ABSOLUTE,
    V4L2_CID_PAN_RESET,
    V4L2_CID_TILT_RESET,
    V4L2_CID_ZOOM_ABSOLUTE,
    V4L2_CID_ZOOM_RELATIVE,
    V4L2_CID_ZOOM_CONTINUOUS,
    V4L2_CID_BRIGHTNESS,
    V4L2_CID_CONTRAST,
    V4L2_CID_SATURATION,
    V4L2_CID_SHARPNESS,
    V4L2_CID_EXPOSURE_AUTO,
    V4L2_CID_EXPOSURE_ABSOLUTE,
    V4L2_CID_AUTO_WHITE_BALANCE,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_RED_BALANCE,
    V4L2_CID_BLUE_BALANCE,
    V4L2_CID_FOCUS_AUTO,
};

// Only a request: the driver writes back the count it grants, and MapBuffers works with any from 2
// to 32.
constexpr int BUFFER_COUNT = 4;
// Sizes beyond this are not streamed: the digital head never needs more than 1080p and
// larger frames only cost decoding time.
constexpr int LARGEST_WIDTH = 1920;
// Both limits are inclusive. A larger discrete size is dropped, while a stepwise range is clamped
// to them.
constexpr int LARGEST_HEIGHT = 1080;

// A text field of a kernel structure, which need not be terminated.
std::string FieldText(const uint8_t* field, size_t size)
{
    // Stops at the first zero byte or at the field's end, so a field filled to its last byte is
    // not read past.
    size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

// Only formats accepted here become modes; the rest are listed by name alone.
bool Usable(uint32_t fourcc)
{
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_YUYV;
}

}  // namespace

// The first character sits in the lowest byte: 0x47504A4D reads 4D 4A 50 47, "MJPG". Unprintable
// bytes become '?', and padding spaces at the end go, so "Y16 " gives "Y16".
std::string FourccText(uint32_t fourcc)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string V4l2Device::Failure(const std::string& what) const
{
    // Copied first, since the string work below may change errno. Zero means no call failed, and
    // the message then ends without a reason.
    const int e = errno;
    return m_Path + " " + what + (e != 0 ? std::string(": ") + std::strerror(e) : std::string());
}

bool V4l2Device::Open(const std::string& path, std::string* error)
{
    Close();
    m_Path = path;
    // The seam sets ENODEV for a path that exists but is no character device; any other errno
    // comes from the failed lookup and goes into the message.
    if (!m_Seam.IsCharDevice(path)) {
        *error = errno == ENODEV ? path + " is not a video device (not a character device)"
                                 : Failure("cannot be reached");
        return false;
    }
    // O_NONBLOCK keeps VIDIOC_DQBUF from blocking when no buffer is filled, so the poll in
    // NextFrame is the only place that waits.
    m_Fd = m_Seam.Open(path, O_RDWR | O_NONBLOCK);
    if (m_Fd < 0) {
        const int e = errno;
        if (e == EBUSY)
            *error = path + " is in use by another program";
        else if (e == EACCES || e == EPERM)
            *error = path + ": permission denied (is the user in the video group?)";
        else
            *error = Failure("cannot be opened");
        return false;
    }
    v4l2_capability cap{};
    if (m_Seam.Ioctl(m_Fd, VIDIOC_QUERYCAP, &cap) < 0) {
        *error = Failure("is not a V4L2 device");
        Close();
        return false;
    }
    // `capabilities` covers the whole physical device, `device_caps` just this node. A webcam's
    // metadata node would otherwise pass the capture test on the strength of its sibling.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
    if ((caps & V4L2_CAP_VIDEO_CAPTURE) == 0 || (caps & V4L2_CAP_STREAMING) == 0) {
        *error = path + " is not a streaming video capture device";
        Close();
        return false;
    }
    // EnumerateModes appends to these lists, so a reopened device must start from empty ones.
    m_Description = {};
    m_Description.card = FieldText(cap.card, sizeof cap.card);
    m_Description.bus = FieldText(cap.bus_info, sizeof cap.bus_info);
    EnumerateModes();
    QueryControls();
    return true;
}

// Also run by the destructor and at the start of Open, so closing twice is harmless. The stream
// stops first because that needs the descriptor. The description stays readable afterwards; the
// controls do not.
void V4l2Device::Close()
{
    if (m_Fd < 0)
        return;
    StopStream();
    m_Seam.Close(m_Fd);
    m_Fd = -1;
    m_Controls.clear();
}

// ---- Formats and controls ------------------------------------------------------------------

void V4l2Device::EnumerateModes()
{
    // Bounded loops: a device that never ends a list stops at a sane count.
    for (uint32_t f = 0; f < 64; ++f) {
        v4l2_fmtdesc desc{};
        desc.index = f;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_Seam.Ioctl(m_Fd, VIDIOC_ENUM_FMT, &desc) < 0)
            break;
        // Recorded before the usability test, so the description also names formats that yield no
        // mode.
        m_Description.allFormats.push_back(FourccText(desc.pixelformat));
        if (!Usable(desc.pixelformat))
            continue;
        for (uint32_t s = 0; s < 256; ++s) {
            v4l2_frmsizeenum size{};
            size.index = s;
            size.pixel_format = desc.pixelformat;
            if (m_Seam.Ioctl(m_Fd, VIDIOC_ENUM_FRAMESIZES, &size) < 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                const int w = static_cast<int>(size.discrete.width);
                const int h = static_cast<int>(size.discrete.height);
                // Width must be even because YUYV stores pixels in pairs that share their colour
                // samples.
                if (w >= 640 && h >= 480 && w <= LARGEST_WIDTH && h <= LARGEST_HEIGHT && w % 2 == 0)
                    m_Description.modes.push_back({desc.pixelformat, w, h});
            } else {
                // Stepwise or continuous: 640 x 480 and the largest size within our limit.
                const v4l2_frmsize_stepwise& sw = size.stepwise;
                // A range of 160x120 to 1280x720 yields two modes here, 640x480 and 1280x720.
                if (sw.min_width <= 640 && sw.max_width >= 640 && sw.min_height <= 480 && sw.max_height >= 480)
                    m_Description.modes.push_back({desc.pixelformat, 640, 480});
                // Clearing the lowest bit rounds an odd width down to even, 1601 to 1600.
                const int w = static_cast<int>(std::min<uint32_t>(sw.max_width, LARGEST_WIDTH)) & ~1;
                const int h = static_cast<int>(std::min<uint32_t>(sw.max_height, LARGEST_HEIGHT));
                // Strictly wider than 640, so a range that ends at 640x480 does not add that mode
                // twice.
                if (w > 640 && h >= 480)
                    m_Description.modes.push_back({desc.pixelformat, w, h});
                // A stepwise or continuous range is described by index 0 alone, so there is
                // nothing more to ask for this format.
                break;
            }
        }
    }
}

// Stores one entry per known control, present or not. An absent one keeps its defaults with
// `present` false.
void V4l2Device::QueryControls()
{
    m_Controls.clear();
    for (const uint32_t id : KNOWN_CONTROLS) {
        v4l2_queryctrl q{};
        q.id = id;
        V4l2Control c;
        c.id = id;
        // The reversed-range test also protects the clamp below, which is undefined when its low
        // bound exceeds its high one.
        if (m_Seam.Ioctl(m_Fd, VIDIOC_QUERYCTRL, &q) == 0 && (q.flags & V4L2_CTRL_FLAG_DISABLED) == 0 &&
            q.maximum >= q.minimum) {
            c.present = true;
            c.minimum = q.minimum;
            c.maximum = q.maximum;
            // SetControl divides by the step, so it must never be zero or negative.
            c.step = q.step > 0 ? q.step : 1;
            c.defaultValue = std::clamp(q.default_value, q.minimum, q.maximum);
        }
        m_Controls.push_back(c);
    }
}

// An unknown id, or any id while the device is closed, gives the shared MISSING entry. Other
// references point into m_Controls and end with the next Open or Close.
const V4l2Control& V4l2Device::Control(uint32_t id) const
{
    static const V4l2Control MISSING;
    for (const V4l2Control& c : m_Controls)
        if (c.id == id)
            return c;
    return MISSING;
}

bool V4l2Device::SetControl(uint32_t id, int32_t value)
{
    const V4l2Control& c = Control(id);
    if (m_Fd < 0 || !c.present)
        return false;
    // Onto the control's grid, in 64 bits so no range overflows.
    int64_t v = std::clamp<int64_t>(value, c.minimum, c.maximum);
    // Rounds to the nearest step counted from the minimum. With range 0 to 110 and step 30, a
    // value of 110 gives (110 + 15) / 30 = 4, so 120; that is beyond the maximum, and the next
    // lines take it back to 90.
    v = c.minimum + (v - c.minimum + c.step / 2) / c.step * c.step;
    if (v > c.maximum)
        v -= c.step;
    v4l2_control ctrl{};
    ctrl.id = id;
    ctrl.value = static_cast<int32_t>(v);
    return m_Seam.Ioctl(m_Fd, VIDIOC_S_CTRL, &ctrl) == 0;
}

bool V4l2Device::GetControl(uint32_t id, int32_t* value)
{
    // On every false return *value is left as the caller had it.
    if (m_Fd < 0 || !Control(id).present)
        return false;
    v4l2_control ctrl{};
    ctrl.id = id;
    if (m_Seam.Ioctl(m_Fd, VIDIOC_G_CTRL, &ctrl) != 0)
        return false;
    *value = ctrl.value;
    return true;
}

// ---- Streaming -----------------------------------------------------------------------------

// The mode's pixel format and size, at up to 30 frames per second: the preview never needs more.
bool V4l2Device::SetFormat(const V4l2Mode& mode, std::string* error)
{
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<uint32_t>(mode.width);
    fmt.fmt.pix.height = static_cast<uint32_t>(mode.height);
    fmt.fmt.pix.pixelformat = mode.fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    errno = 0;  // a refusal without a failed call has no system reason
    // VIDIOC_S_FMT may succeed and still swap in the nearest format or size it supports, so the
    // answer is compared with the request. Otherwise frames would be read with the wrong layout.
    if (m_Seam.Ioctl(m_Fd, VIDIOC_S_FMT, &fmt) < 0 || fmt.fmt.pix.pixelformat != mode.fourcc ||
        fmt.fmt.pix.width != static_cast<uint32_t>(mode.width) ||
        fmt.fmt.pix.height != static_cast<uint32_t>(mode.height)) {
        *error = Failure("does not stream " + FourccText(mode.fourcc) + " " + std::to_string(mode.width) + "x" +
                         std::to_string(mode.height));
        return false;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = 1;
    parm.parm.capture.timeperframe.denominator = 30;
    m_Seam.Ioctl(m_Fd, VIDIOC_S_PARM, &parm);  // a device without frame rates streams its own
    return true;
}

// The device's streaming buffers, mapped and queued. On failure the caller stops the stream,
// which unmaps what was mapped.
bool V4l2Device::MapBuffers(std::string* error)
{
    v4l2_requestbuffers req{};
    req.count = BUFFER_COUNT;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    errno = 0;  // a refusal without a failed call has no system reason
    if (m_Seam.Ioctl(m_Fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 2 || req.count > 32) {
        *error = Failure("gives no streaming buffers");
        return false;
    }
    // Sized with null addresses before any mapping, so StopStream can tell mapped entries from the
    // rest after a failure halfway, and still sees that the driver has buffers to free.
    m_Buffers.assign(req.count, Buffer{});
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        errno = 0;  // a refusal without a failed call has no system reason
        if (m_Seam.Ioctl(m_Fd, VIDIOC_QUERYBUF, &buf) < 0 || buf.length == 0) {
            *error = Failure("streaming buffers cannot be queried");
            return false;
        }
        void* address = m_Seam.Mmap(buf.length, m_Fd, static_cast<long>(buf.m.offset));
        if (address == MAP_FAILED) {
            *error = Failure("streaming buffers cannot be mapped");
            return false;
        }
        // Recorded before queueing, so a failed VIDIOC_QBUF still leaves the mapping where
        // StopStream finds it.
        m_Buffers[i] = {address, buf.length};
        if (m_Seam.Ioctl(m_Fd, VIDIOC_QBUF, &buf) < 0) {
            *error = Failure("streaming buffers cannot be queued");
            return false;
        }
    }
    return true;
}

bool V4l2Device::StartStream(const V4l2Mode& mode, std::string* error)
{
    // A driver refuses a format change while buffers are allocated, so any earlier stream is torn
    // down before SetFormat.
    StopStream();
    if (!SetFormat(mode, error))
        return false;
    if (!MapBuffers(error)) {
        StopStream();
        return false;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_Seam.Ioctl(m_Fd, VIDIOC_STREAMON, &type) < 0) {
        *error = Failure("does not start streaming");
        StopStream();
        return false;
    }
    // Set only once the driver runs; until then NextFrame fails at once and StopStream skips
    // VIDIOC_STREAMOFF.
    m_Streaming = true;
    m_StreamMode = mode;
    return true;
}

// The order matters: streaming ends, the mappings go, then a request for zero buffers lets the
// driver free them. Frame pointers from NextFrame are dead afterwards. Works on a half-built
// stream too.
void V4l2Device::StopStream()
{
    if (m_Fd < 0)
        return;
    if (m_Streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        m_Seam.Ioctl(m_Fd, VIDIOC_STREAMOFF, &type);
        m_Streaming = false;
    }
    // VIDIOC_STREAMOFF takes every buffer off the queues, so a held one is forgotten and not
    // queued again.
    m_Held = -1;
    for (Buffer& b : m_Buffers)
        if (b.address != nullptr)
            m_Seam.Munmap(b.address, b.length);
    if (!m_Buffers.empty()) {
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        m_Seam.Ioctl(m_Fd, VIDIOC_REQBUFS, &req);
    }
    m_Buffers.clear();
}

// Gives back the previous frame first, so the caller holds at most one buffer and its old pointers
// end here. *data and *size are set only for Wait::Frame.
V4l2Device::Wait V4l2Device::NextFrame(int timeoutMs, const uint8_t** data, size_t* size)
{
    ReleaseFrame();
    if (!m_Streaming)
        return Wait::Failed;
    const int ready = m_Seam.PollIn(m_Fd, timeoutMs);
    if (ready == 0)
        return Wait::TimedOut;
    if (ready < 0)
        return Wait::Failed;
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    // EAGAIN means the poll woke without a filled buffer; it counts as a timeout, not as a broken
    // device.
    if (m_Seam.Ioctl(m_Fd, VIDIOC_DQBUF, &buf) < 0)
        return errno == EAGAIN ? Wait::TimedOut : Wait::Failed;
    // The index comes from the driver and is checked before it selects a mapping.
    if (buf.index >= m_Buffers.size())
        return Wait::Failed;
    m_Held = static_cast<int>(buf.index);
    const Buffer& b = m_Buffers[buf.index];
    // A device that claims more bytes than its buffer holds is cut to the buffer.
    *data = static_cast<const uint8_t*>(b.address);
    *size = std::min<size_t>(buf.bytesused, b.length);
    // A damaged frame still counts as Wait::Frame but with size 0, so callers must accept an empty
    // one. Its buffer is held and goes back to the queue as usual.
    if ((buf.flags & V4L2_BUF_FLAG_ERROR) != 0)
        *size = 0;
    return Wait::Frame;
}

// Does nothing when no buffer is held, so callers may release twice or after StopStream.
void V4l2Device::ReleaseFrame()
{
    if (m_Held < 0)
        return;
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = static_cast<uint32_t>(m_Held);
    m_Seam.Ioctl(m_Fd, VIDIOC_QBUF, &buf);
    m_Held = -1;
}
