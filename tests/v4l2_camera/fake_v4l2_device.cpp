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

// The one descriptor Open hands out. The other calls compare against it and refuse anything else,
// and it is never passed to the real system.
constexpr int FAKE_FD = 42;
// The shift leaves 16 MiB of offsets to each buffer, so with at most 8 buffers the largest offset,
// 7 << 24, still fits the 32-bit field of v4l2_buffer.
constexpr long OFFSET_SHIFT = 24;  // buffer i is mapped at offset i << 24

// The relative and speed head. Its lens has LENS_TRAVEL positions from 1x to 4x; a relative
// zoom step of LENS_TRAVEL crosses it all. Its speeds: a pan or tilt speed value is a tenth of
// a degree per second (600 = 60 degrees per second); the continuous zoom crosses the lens's
// travel in 4 seconds at its fastest. Pan turns 180 degrees either side, tilt 90.
constexpr double LENS_TRAVEL = 400.0;
constexpr double LENS_ZOOM = 4.0;
constexpr int32_t PAN_SPEED_MAX = 600;
// 600 * 360 = 216000 arc seconds per second, which is 60 degrees.
constexpr double ARC_SECONDS_PER_SPEED_VALUE = 360.0;
constexpr int32_t ZOOM_SPEED_MAX = 8;
// 400 / (4 * 8) = 12.5 lens positions per second for each speed value; at 8 that is 100 per
// second, so 4 seconds for the whole travel.
constexpr double LENS_PER_SPEED_VALUE = LENS_TRAVEL / (4.0 * ZOOM_SPEED_MAX);
// Both limits are in arc seconds, the unit m_Pan and m_Tilt are kept in.
constexpr double PAN_LIMIT = 180.0 * 3600.0;
constexpr double TILT_LIMIT = 90.0 * 3600.0;

// Both MJPEG samplings are announced under the same code, since V4L2 does not tell them apart; the
// difference shows only in the encoded frames.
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

// Fills the control map, which decides what the device can do: an id missing from it is refused by
// the control ioctls. Each entry gives minimum, maximum and step, then the default and current
// value, which start out equal. The head kinds use separate control families, so a backend can
// tell them apart by querying.
FakeV4l2Device::FakeV4l2Device(const FakeConfig& config, Clock& clock) : m_Config(config), m_Clock(clock)
{
    if (config.head == HeadKind::Absolute) {
        // Pan and tilt in arc seconds, one-second steps; a 1x..5x zoom in focal-length units.
        m_Controls[V4L2_CID_PAN_ABSOLUTE] = {-180 * 3600, 180 * 3600, 1, 0, 0};
        m_Controls[V4L2_CID_TILT_ABSOLUTE] = {-90 * 3600, 90 * 3600, 1, 0, 0};
        m_Controls[V4L2_CID_ZOOM_ABSOLUTE] = {100, 500, 1, 100, 100};
    } else if (config.head == HeadKind::Relative) {
        // Up to 10 degrees per step; reset buttons.
        m_Controls[V4L2_CID_PAN_RELATIVE] = {-36000, 36000, 1, 0, 0};
        m_Controls[V4L2_CID_TILT_RELATIVE] = {-36000, 36000, 1, 0, 0};
        m_Controls[V4L2_CID_PAN_RESET] = {0, 0, 1, 0, 0};
        m_Controls[V4L2_CID_TILT_RESET] = {0, 0, 1, 0, 0};
        // The range equals LENS_TRAVEL, so one full step reaches an end of the lens from wherever
        // it stands.
        m_Controls[V4L2_CID_ZOOM_RELATIVE] = {-400, 400, 1, 0, 0};
    } else if (config.head == HeadKind::Speed) {
        m_Controls[V4L2_CID_PAN_SPEED] = {-PAN_SPEED_MAX, PAN_SPEED_MAX, 1, 0, 0};
        m_Controls[V4L2_CID_TILT_SPEED] = {-PAN_SPEED_MAX, PAN_SPEED_MAX, 1, 0, 0};
        m_Controls[V4L2_CID_ZOOM_CONTINUOUS] = {-ZOOM_SPEED_MAX, ZOOM_SPEED_MAX, 1, 0, 0};
    }
    // The lens is somewhere in its travel at power-on; the backend has to find its end.
    m_Lens = LENS_TRAVEL / 2;
    // Motion is counted from this moment; without it the first Settle would measure from an
    // unrelated starting time.
    m_SettledMs = clock.NowMs();
    m_Controls[V4L2_CID_BRIGHTNESS] = {0, 255, 1, 128, 128};
    // The head's controls are already in the map here, so such a camera can still move but has
    // brightness as its only picture control.
    if (config.brightnessOnly)
        return;
    m_Controls[V4L2_CID_AUTO_WHITE_BALANCE] = {0, 1, 1, 1, 1};
    // White balance is offered either as two gains or as one colour temperature, never both.
    if (config.redBlueBalance) {
        m_Controls[V4L2_CID_RED_BALANCE] = {0, 1023, 1, 512, 512};
        m_Controls[V4L2_CID_BLUE_BALANCE] = {0, 1023, 1, 512, 512};
    } else {
        m_Controls[V4L2_CID_WHITE_BALANCE_TEMPERATURE] = {2800, 6500, 10, 4600, 4600};
    }
    m_Controls[V4L2_CID_EXPOSURE_AUTO] = {0, 3, 1, 3, 3};
    m_Controls[V4L2_CID_EXPOSURE_ABSOLUTE] = {3, 2047, 1, 250, 250};
    m_Controls[V4L2_CID_SHARPNESS] = {0, 7, 1, 3, 3};
    if (config.autoFocus)
        m_Controls[V4L2_CID_FOCUS_AUTO] = {0, 1, 1, 1, 1};
}

// Reports an error the way the system calls do, with errno set and -1 returned, so callers can
// write it as a single return.
int FakeV4l2Device::Fail(int error)
{
    errno = error;
    return -1;
}

// Depends on the configuration alone: a device that disappears while streaming stays listed, but
// IsCharDevice and Open then refuse it.
std::vector<std::string> FakeV4l2Device::ListDevices()
{
    if (m_Config.absent)
        return {};
    return {m_Config.path};
}

bool FakeV4l2Device::IsCharDevice(const std::string& path)
{
    // Fail returns -1, so the comparison is false; this form sets errno and returns false in one
    // statement.
    if (m_Config.absent || m_Gone || path != m_Config.path)
        return Fail(ENOENT) == 0;
    return true;
}

int FakeV4l2Device::Open(const std::string& path, int)
{
    // A missing device is reported before a busy one, so a configuration with both set gives
    // ENOENT.
    if (m_Config.absent || m_Gone || path != m_Config.path)
        return Fail(ENOENT);
    if (m_Config.busy)
        return Fail(EBUSY);
    // Opens are counted because all of them share one descriptor; it stays valid until the last is
    // closed.
    ++m_OpenFds;
    return FAKE_FD;
}

int FakeV4l2Device::Close(int fd)
{
    if (fd != FAKE_FD || m_OpenFds == 0)
        return Fail(EBADF);
    --m_OpenFds;
    // Any close ends the stream, even if another open remains.
    m_Streaming = false;
    return 0;
}

int32_t FakeV4l2Device::ControlValue(uint32_t id) const
{
    // A missing control reads as 0. Settle relies on this: a head without speed controls has speed
    // 0 and does not drift.
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? 0 : it->second.value;
}

int32_t FakeV4l2Device::ControlDefault(uint32_t id) const
{
    const auto it = m_Controls.find(id);
    return it == m_Controls.end() ? 0 : it->second.defaultValue;
}

// Only control values go back; the positions in m_Pan, m_Tilt and m_Lens stay where they are.
void FakeV4l2Device::ResetControls()
{
    for (auto& [id, control] : m_Controls)
        control.value = control.defaultValue;
}

// Brings the head up to the present by applying the current speeds to the time since the last
// call. There is no timer, so it has to run before a position is read or a speed changes. A pan
// speed of 100 held for 500 ms adds 100 * 360 * 0.5 = 18000 arc seconds, or 5 degrees.
void FakeV4l2Device::Settle() const
{
    const int64_t now = m_Clock.NowMs();
    // A clock that stands still or goes back counts as no time, so the head never runs in reverse.
    const double seconds = now > m_SettledMs ? (now - m_SettledMs) / 1000.0 : 0.0;
    m_SettledMs = now;
    m_Pan = std::clamp(m_Pan + ControlValue(V4L2_CID_PAN_SPEED) * ARC_SECONDS_PER_SPEED_VALUE * seconds, -PAN_LIMIT,
                       PAN_LIMIT);
    m_Tilt = std::clamp(m_Tilt + ControlValue(V4L2_CID_TILT_SPEED) * ARC_SECONDS_PER_SPEED_VALUE * seconds, -TILT_LIMIT,
                        TILT_LIMIT);
    // From the power-on position 200, the fastest zoom in reaches the end at 400 after 2 seconds
    // and is held there by the clamp.
    m_Lens =
        std::clamp(m_Lens + ControlValue(V4L2_CID_ZOOM_CONTINUOUS) * LENS_PER_SPEED_VALUE * seconds, 0.0, LENS_TRAVEL);
}

double FakeV4l2Device::PanArcSeconds() const
{
    Settle();
    // An absolute head's control value is its position; the other heads have only the accumulated
    // one.
    return HasControl(V4L2_CID_PAN_ABSOLUTE) ? ControlValue(V4L2_CID_PAN_ABSOLUTE) : m_Pan;
}

double FakeV4l2Device::TiltArcSeconds() const
{
    Settle();
    return HasControl(V4L2_CID_TILT_ABSOLUTE) ? ControlValue(V4L2_CID_TILT_ABSOLUTE) : m_Tilt;
}

// An absolute zoom of 250 gives 2.5x. A relative or speed lens is linear over its travel: at
// power-on 1 + 3 * 200 / 400 = 2.5x. A camera without any zoom control stays at 1x.
double FakeV4l2Device::Magnification() const
{
    Settle();
    if (HasControl(V4L2_CID_ZOOM_ABSOLUTE))
        return ControlValue(V4L2_CID_ZOOM_ABSOLUTE) / 100.0;
    if (HasControl(V4L2_CID_ZOOM_RELATIVE) || HasControl(V4L2_CID_ZOOM_CONTINUOUS))
        return 1.0 + (LENS_ZOOM - 1.0) * m_Lens / LENS_TRAVEL;
    return 1.0;
}

// Answers each request as a kernel driver would, sharing the buffers, queue flags and controls
// with Mmap and PollIn. A stream needs S_FMT, REQBUFS, QBUF and STREAMON in that order, then DQBUF
// and QBUF in turn for each frame.
int FakeV4l2Device::Ioctl(int fd, unsigned long request, void* arg)
{
    if (fd != FAKE_FD || m_OpenFds == 0)
        return Fail(EBADF);
    // Time up to now is counted at the old speeds before a write below can change them.
    Settle();
    // Once gone, the device fails every request, including those that would stop the stream.
    if (m_Gone)
        return Fail(ENODEV);
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        // Clearing first leaves a terminator after any text shorter than its field.
        std::memset(cap, 0, sizeof *cap);
        // Texts are copied up to their field's size: a card name may fill the field without a
        // terminator, as the kernel allows.
        auto put = [](uint8_t* field, size_t size, const std::string& text) {
            std::memcpy(field, text.data(), std::min(size, text.size()));
        };
        put(cap->driver, sizeof cap->driver, "uvcvideo");
        put(cap->card, sizeof cap->card, m_Config.card);
        put(cap->bus_info, sizeof cap->bus_info, m_Config.bus);
        cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        // V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in.
        cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto* desc = static_cast<v4l2_fmtdesc*>(arg);
        // There is one format, at index 0; EINVAL at index 1 is how the caller learns that the
        // list has ended.
        if (desc->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || desc->index != 0)
            return Fail(EINVAL);
        desc->pixelformat = FourccOf(m_Config.kind);
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* size = static_cast<v4l2_frmsizeenum*>(arg);
        // Sizes come in configuration order, and EINVAL again marks the end.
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
        // The size cannot change under a running stream, but trying a format changes nothing and
        // stays allowed.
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
        // Two bytes per pixel, as packed frames need: 640 x 480 gives 614400.
        fmt->fmt.pix.sizeimage = static_cast<uint32_t>(best.first * best.second * 2);
        // TRY_FMT only answers. S_FMT stores the size, which the buffers of REQBUFS and the frames
        // are then made from, so it has to come first.
        if (request == VIDIOC_S_FMT) {
            m_Width = best.first;
            m_Height = best.second;
        }
        return 0;
    }
    case VIDIOC_S_PARM:
        // Accepted with the structure untouched, so the caller reads back the rate it asked for.
        return 0;
    case VIDIOC_REQBUFS: {
        auto* req = static_cast<v4l2_requestbuffers*>(arg);
        // New buffers are refused while old ones are mapped, because replacing the storage would
        // leave the mapped pointers dangling.
        if (req->memory != V4L2_MEMORY_MMAP || m_Streaming || (req->count > 0 && m_Mapped > 0))
            return Fail(EBUSY);
        // At most 8 are granted; the caller has to read the count back, since it may be smaller
        // than it asked for.
        const uint32_t count = std::min<uint32_t>(req->count, 8);
        // Three bytes per pixel plus 4096, so 925696 at 640 x 480, which is more than a packed
        // frame needs. All buffers start out unqueued.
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
            // Buffer 2 gets offset 33554432; Mmap shifts it back to find the index.
            buf->m.offset = static_cast<uint32_t>(static_cast<long>(buf->index) << OFFSET_SHIFT);
            return 0;
        }
        // A buffer the device already holds cannot be queued again before it is dequeued.
        if (m_Queued[buf->index])
            return Fail(EINVAL);
        m_Queued[buf->index] = true;
        return 0;
    }
    case VIDIOC_DQBUF: {
        auto* buf = static_cast<v4l2_buffer*>(arg);
        // EAGAIN is the answer of a non-blocking device with no frame ready; a stalled camera
        // gives it for as long as it stalls.
        if (!m_Streaming || m_Config.stalled)
            return Fail(EAGAIN);
        // The lowest queued index is filled first, whatever the order of queueing, so the caller
        // has to go by the returned index.
        for (size_t i = 0; i < m_Queued.size(); ++i) {
            if (!m_Queued[i])
                continue;
            // With goneAfter at 3, three frames are delivered and the next attempt finds the
            // device gone. Zero means it never goes.
            if (m_Config.goneAfter > 0 && m_FramesMade >= m_Config.goneAfter) {
                m_Gone = true;
                return Fail(ENODEV);
            }
            // The buffer now belongs to the caller and gets no further frame until it is queued
            // again.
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
        // Lets a test choose the error at stream start; the stream then stays off.
        if (m_Config.streamOnError != 0)
            return Fail(m_Config.streamOnError);
        m_Streaming = true;
        return 0;
    case VIDIOC_STREAMOFF:
        m_Streaming = false;
        // Stopping hands all buffers back, so they have to be queued again before a new stream
        // gives frames.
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
        // Handled before the range check, because the buttons' range of 0 to 0 would refuse a
        // write of 1.
        if (c->id == V4L2_CID_PAN_RESET || c->id == V4L2_CID_TILT_RESET) {
            // Buttons: any write presses them.
            (c->id == V4L2_CID_PAN_RESET ? m_Pan : m_Tilt) = 0.0;
            return 0;
        }
        // Values must lie on the control's grid: with 2800 to 6500 in steps of 10, 4600 passes and
        // 4605 fails with ERANGE.
        if (c->value < k.minimum || c->value > k.maximum || (c->value - k.minimum) % k.step != 0)
            return Fail(ERANGE);
        // For a speed control storing is all that is needed: later Settle calls turn the value
        // into motion.
        it->second.value = c->value;
        // Relative steps move at once and leave nothing behind.
        if (c->id == V4L2_CID_PAN_RELATIVE)
            m_Pan = std::clamp(m_Pan + c->value, -PAN_LIMIT, PAN_LIMIT);
        else if (c->id == V4L2_CID_TILT_RELATIVE)
            m_Tilt = std::clamp(m_Tilt + c->value, -TILT_LIMIT, TILT_LIMIT);
        else if (c->id == V4L2_CID_ZOOM_RELATIVE)
            m_Lens = std::clamp(m_Lens + c->value, 0.0, LENS_TRAVEL);
        return 0;
    }
    default:
        // The kernel's answer to a request a driver does not know.
        return Fail(ENOTTY);
    }
}

// Hands out the buffer's own storage, so frames written by DQBUF appear there without a copy. Only
// a whole buffer at its exact offset can be mapped: (1 << 24) + 4096 shifts down to index 1 but
// fails the comparison with 1 << 24.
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
    // Only the count matters, as the storage belongs to m_Buffers; REQBUFS can allocate again once
    // it is back to zero.
    --m_Mapped;
    return 0;
}

int FakeV4l2Device::PollIn(int fd, int timeoutMs)
{
    // Recorded before any check, so calls that fail are on the list too.
    m_PollTimeouts.push_back(timeoutMs);
    if (fd != FAKE_FD || m_Gone)
        return -1;
    // Without a queued buffer there is nowhere to put a frame, so even a running stream is not
    // readable.
    const bool queued = std::find(m_Queued.begin(), m_Queued.end(), true) != m_Queued.end();
    if (m_Streaming && queued && !m_Config.stalled) {
        // The same limit as in DQBUF, so the loss shows in whichever call comes first.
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
    // With a field of 64 degrees, one degree is 3.2 / 64 = 0.05 units, so panning 10 degrees moves
    // the centre by 0.5. Zoom narrows the field but does not change this scale.
    const double unitsPerDegree = 3.2 / m_Config.fieldOfView;
    view.centreX = PORTRAIT_FACE_CENTRE.x + PanArcSeconds() / 3600.0 * unitsPerDegree;
    // Subtracted because canvas y grows downwards, so tilting up lowers centreY.
    view.centreY = PORTRAIT_FACE_CENTRE.y - TiltArcSeconds() / 3600.0 * unitsPerDegree;
    view.fieldWidth = 3.2 / Magnification();
    // Without grain, equal views give equal pictures, which the reuse in MakeFrame depends on.
    view.grain = 0.0f;
    return view;
}

void FakeV4l2Device::MakeFrame(std::vector<uint8_t>& buffer, uint32_t* used)
{
    // Repeated frames count as well, so goneAfter measures frames delivered, not frames drawn.
    ++m_FramesMade;
    // A head at rest sees the same picture again (the scene has no grain): the last frame is
    // sent again, which keeps long previews quick.
    const SceneView view = View();
    // Exact comparison of doubles works here because a resting head computes the same values each
    // time. The size is part of the check, since a new format needs a new picture.
    if (!m_LastFrame.empty() && view.centreX == m_LastView.centreX && view.centreY == m_LastView.centreY &&
        view.fieldWidth == m_LastView.fieldWidth && m_LastSize == std::make_pair(m_Width, m_Height)) {
        const size_t n = std::min(m_LastFrame.size(), buffer.size());
        std::memcpy(buffer.data(), m_LastFrame.data(), n);
        *used = static_cast<uint32_t>(n);
        return;
    }
    m_Rgb.resize(static_cast<size_t>(m_Width) * m_Height * 3);
    m_Sampler.Sample(view, m_Width, m_Height, m_Rgb.data());
    std::vector<uint8_t> frame;
    // H264 gets the same packed bytes as YUYV; only the announced format differs, and nothing here
    // encodes real H264.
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
        // With a null pointer and size 0 the library allocates the output itself, so it is copied
        // out and then released with tjFree. If compression fails, the frame stays empty and 0
        // bytes are reported.
        if (tjCompress2(tj, m_Rgb.data(), m_Width, 0, m_Height, TJPF_RGB, &out, &size, sampling, 90, 0) == 0)
            frame.assign(out, out + size);
        tjFree(out);
        tjDestroy(tj);
    }
    // The copy is cut to the buffer's size, so a frame that compresses badly cannot write past its
    // end.
    const size_t n = std::min(frame.size(), buffer.size());
    std::memcpy(buffer.data(), frame.data(), n);
    *used = static_cast<uint32_t>(n);
    // Frame, view and size are saved together, since the next call trusts the frame only when both
    // others match.
    m_LastFrame = std::move(frame);
    m_LastView = view;
    m_LastSize = {m_Width, m_Height};
}

}  // namespace v4l2test
