// The virtual camera behind the protocol front: its identity, faults, frame pacing and the
// pictures of its scene.
#include "virtual_camera/virtual_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "virtual_camera/flash_reach.h"
#include "virtual_camera/frame_encoder.h"

namespace {

constexpr char INFO_TEXT_NAME[] = "Orbel Vistrel Virtual PTZ Camera";
constexpr char INFO_TEXT_FIRMWARE[] = "Virtual camera firmware 1.0";
constexpr uint16_t INFO_FIRMWARE = 0x0100;  // word 3: firmware 1.0

// Brings each numeric option into its range and passes the on/off options through. The lower limit
// of 0 for fps and the fault counts matters: 0 leaves pacing or that fault off, so a negative
// value turns it off as well.
VirtualCameraOptions Limited(VirtualCameraOptions o)
{
    o.model = std::clamp(o.model, 0, VIRTUAL_MODEL_MAX);
    o.sensorWidth = std::clamp(o.sensorWidth, VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX);
    o.sensorHeight = std::clamp(o.sensorHeight, VIRTUAL_SENSOR_MIN, VIRTUAL_SENSOR_MAX);
    o.fps = std::clamp(o.fps, 0, VIRTUAL_FPS_MAX);
    o.unplugAt = std::clamp(o.unplugAt, 0, VIRTUAL_COUNT_MAX);
    o.corruptEvery = std::clamp(o.corruptEvery, 0, VIRTUAL_COUNT_MAX);
    o.truncateEvery = std::clamp(o.truncateEvery, 0, VIRTUAL_COUNT_MAX);
    o.replugAfterMs = std::clamp(o.replugAfterMs, 0, VIRTUAL_COUNT_MAX);
    o.subjectTenthsFoot = std::clamp(o.subjectTenthsFoot, VIRTUAL_DISTANCE_MIN, VIRTUAL_DISTANCE_MAX);
    return o;
}

CameraIdentity IdentityOf(const VirtualCameraOptions& o)
{
    CameraIdentity id;
    id.path = VIRTUAL_CAMERA_PATH;
    id.model = o.model;
    id.sensorWidth = o.sensorWidth;
    id.sensorHeight = o.sensorHeight;
    id.name = INFO_TEXT_NAME;
    char serial[32];
    // Model 14 with a 640 x 480 sensor gives "VC-00014-0640x0480", so equal options always give an
    // equal serial.
    std::snprintf(serial, sizeof serial, "VC-%05d-%04dx%04d", o.model, o.sensorWidth, o.sensorHeight);
    id.serial = serial;
    id.firmware = INFO_TEXT_FIRMWARE;
    id.firmwareWord = INFO_FIRMWARE;
    return id;
}

}  // namespace

// Members are built in the order the class declares them, so m_Options is already limited when the
// identity and the controller are made from it. The clock is held by reference and must outlive
// the camera.
VirtualCamera::VirtualCamera(const VirtualCameraOptions& options, Clock& clock)
    : ForwardingDriver(m_Front), m_Options(Limited(options)), m_Clock(clock), m_Identity(IdentityOf(m_Options)),
      m_Controller(m_Options), m_Front(*this, clock)
{
}

// ---- Device --------------------------------------------------------------------------------

bool VirtualCamera::Attach()
{
    // Refusing before PowerOn keeps the boot time from starting on a camera that cannot be opened.
    if (m_Options.absent || m_Options.busy)
        return false;
    m_Controller.PowerOn(m_Clock.NowMs());
    return true;
}

bool VirtualCamera::BeginRead()
{
    ++m_ReadCalls;
    // With unplugAt 3, two reads pass and the third fails. The read count is not reset by a
    // replug, so without m_Replugged the next read would unplug the camera again.
    if (m_Options.unplugAt > 0 && m_ReadCalls >= m_Options.unplugAt && !m_Replugged) {
        m_Unplugged = true;
        m_UnpluggedAtMs = static_cast<double>(m_Clock.NowMs());
        return false;
    }
    return true;
}

void VirtualCamera::PlugBackIn()
{
    if (!m_Unplugged)
        return;
    m_Unplugged = false;
    m_Replugged = true;
    // A negative due time makes PaceFrame start a fresh schedule at the first read after the
    // replug.
    m_NextFrameMs = -1.0;
    m_Controller = CameraController(m_Options);  // boots again at the next open, at home
    m_Front.PowerCycle();
}

void VirtualCamera::CheckReplug()
{
    // Runs only when the device path is searched for. Unplugged at 5000 ms with replugAfterMs
    // 2000, a search at 6999 still misses the camera and one at 7000 finds it; 0 leaves it to
    // PlugBackIn.
    if (m_Unplugged && m_Options.replugAfterMs > 0 &&
        static_cast<double>(m_Clock.NowMs()) - m_UnpluggedAtMs >= m_Options.replugAfterMs)
        PlugBackIn();
}

// ---- Frames --------------------------------------------------------------------------------

bool VirtualCamera::ReadFrame(const FrameRequest& request, std::vector<uint8_t>* frame, bool* /*packed*/)
{
    // Pacing comes first because MakeFrame reads the clock itself, so the picture shows the head
    // where it is after the sleep.
    PaceFrame();
    if (!MakeFrame(request, frame))
        return false;
    // Counts from 1 and only frames that were made: corruptEvery 3 strikes frames 3, 6, 9.
    const int64_t frameNumber = ++m_FramesDelivered;
    std::vector<uint8_t>& f = *frame;
    const size_t size = f.size();
    if (m_Options.corruptEvery > 0 && frameNumber % m_Options.corruptEvery == 0) {
        // The two writes rely on MakeFrame refusing compressed frames shorter than 2 bytes.
        if (request.compressed) {
            // A broken start-of-image marker: no decoder takes the frame.
            f[0] = 0x00;
            f[1] = 0x00;
        } else {
            // A lost byte: every sample slips into its neighbour's place and the frame is one
            // byte short.
            std::memmove(f.data(), f.data() + 1, size - 1);
            f.resize(size - 1);
        }
    }
    // Halves the size from before any corruption, so a frame hit by both faults is as long as one
    // that is only truncated.
    if (m_Options.truncateEvery > 0 && frameNumber % m_Options.truncateEvery == 0)
        f.resize(size / 2);
    return true;
}

// Frames are due every 1000 / fps ms on a fixed schedule; a read before the next one is due
// sleeps until then, and a reader more than a frame late starts a new schedule.
void VirtualCamera::PaceFrame()
{
    if (m_Options.fps <= 0)
        return;
    const double interval = 1000.0 / m_Options.fps;
    const double now = static_cast<double>(m_Clock.NowMs());
    // At 25 fps with a frame due at 1040, a read at 1010 sleeps 30 ms, one at 1060 goes ahead at
    // once and the next stays due at 1080, and one at 1080 or later restarts the schedule from its
    // own time.
    if (m_NextFrameMs < 0.0 || now >= m_NextFrameMs + interval)
        m_NextFrameMs = now;
    else if (m_NextFrameMs > now)
        m_Clock.SleepMs(static_cast<int>(std::ceil(m_NextFrameMs - now)));
    m_NextFrameMs += interval;
}

bool VirtualCamera::MakeFrame(const FrameRequest& request, std::vector<uint8_t>* frame)
{
    const int width = request.width;
    const int height = request.height;
    const int64_t now = m_Clock.NowMs();
    SceneView view = m_Controller.ViewAt(now);
    // The count rises only after a frame is made, so each delivered frame gets a new seed and
    // CurrentView can report the one the next frame will use.
    view.grainSeed = static_cast<uint32_t>(m_FramesDelivered);
    FlashExposure flash;
    flash.fired = request.flashFired;
    flash.strength = FlashStrength(m_Options.model, request.picture->flashLevel, m_Options.subjectTenthsFoot / 10.0);
    flash.brighterOdd = m_Options.brighterFieldOdd;

    m_Rgb.resize(static_cast<size_t>(width) * height * 3);
    // The sampler copies a repeated view from its own store, since the pipeline then works on
    // m_Rgb in place.
    const bool sameScene = m_Sampler.Sample(view, width, height, m_Rgb.data());
    m_Pipeline.Configure(*request.picture, request.toneTable, flash, view.grain, view.grainSeed);
    m_Pipeline.Run(m_Rgb.data(), width, height, sameScene);

    if (request.compressed) {
        FrameQuantTables tables;
        NaturalQuantTables(request, tables.luma, tables.chroma);
        *frame = EncodeCameraFrame(m_Rgb.data(), width, height, tables);
        return frame->size() >= 2;
    }
    frame->resize(static_cast<size_t>(width) * height * 2);
    ConvertRgbToPacked(m_Rgb.data(), width, height, frame->data());
    return true;
}

// ---- Inspection ----------------------------------------------------------------------------

int VirtualCamera::ZoomPosition() const
{
    return static_cast<int>(std::lround(m_Controller.ZoomAt(m_Clock.NowMs())));
}

SceneView VirtualCamera::CurrentView() const
{
    SceneView view = m_Controller.ViewAt(m_Clock.NowMs());
    view.grainSeed = static_cast<uint32_t>(m_FramesDelivered);
    return view;
}

std::unique_ptr<VirtualCamera> CreateVirtualCamera(const std::string& text, Clock& clock, std::string* error)
{
    VirtualCameraOptions options;
    if (!ParseVirtualCameraOptions(text, &options, error))
        return nullptr;
    return std::make_unique<VirtualCamera>(options, clock);
}
