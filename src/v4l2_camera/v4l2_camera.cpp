// The V4L2 camera behind the protocol front: device choice and modes, the head (motors or the
// digital cut-out), picture controls and frames.
#include "v4l2_camera/v4l2_camera.h"

#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera_link/camera_commands.h"
#include "camera_link/camera_models.h"
#include "platform/program_name.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/picture_pipeline.h"
#include "virtual_camera/ptz_optics.h"

namespace {

// Pan/tilt speeds in preview pixels per second at the current zoom, indexed by speed set (slow,
// medium, fast), in the ratio of the virtual camera's motor speeds; Home and relative moves
// drive at the fast speed.
constexpr double PAN_TILT_PIXEL_SPEEDS[3] = {40.0, 120.0, 320.0};
constexpr double DRIVE_PIXEL_SPEED = 320.0;
constexpr double SINGLE_STEP_PIXELS = 2.0;
// Zoom speeds in the station's positions per second, as the virtual camera's.
constexpr double ZOOM_POSITION_SPEEDS[3] = {1500.0, 3000.0, 6000.0};
constexpr double ZOOM_TO_POSITION_SPEED = 8000.0;
// The narrowest digital cut-out: twice the preview's magnification at most, so the picture
// never softens further.
constexpr double NARROWEST_CUT = 320.0;
// A motor zoom's magnification over its range when the device's zoom values do not tell it
// (a range starting at 0 is no focal length).
constexpr double NOMINAL_OPTICAL_ZOOM = 4.0;
// Speed and relative controls carry no unit the kernel states. Relative pan and tilt steps are
// taken in arc seconds, as the absolute positions are; a speed control's maximum is taken as
// this many degrees per second; a relative zoom's largest step spans its whole travel, and a
// continuous zoom crosses its travel in this many seconds at its maximum speed.
constexpr double SPEED_FULL_SCALE_DEGREES = 60.0;
constexpr double ZOOM_CONTINUOUS_TRAVEL_S = 4.0;
// The travel assumed for pan and tilt motors without absolute positions, either side of where
// they are at open, in arc seconds.
constexpr double PAN_TRAVEL = 180.0 * 3600.0;
constexpr double TILT_TRAVEL = 90.0 * 3600.0;
// A speed axis runs at the head's own speed plus the distance still to go over this time, so
// it follows the head closely and comes to rest where the head stops. The preview's reads
// (every frame) are what bring it up to date.
constexpr double TRACK_S = 0.1;

// How fast an axis moves at `nowMs`, in its units per second (0 at rest or at a limit).
double Velocity(const MotorAxis& a, int64_t nowMs)
{
    const double p = a.At(nowMs);
    if (a.seeking)
        return p == a.target ? 0.0 : (a.target > p ? std::fabs(a.speed) : -std::fabs(a.speed));
    if ((a.speed > 0 && p >= a.high) || (a.speed < 0 && p <= a.low))
        return 0.0;
    return a.speed;
}

constexpr char16_t PATH_PREFIX[] = u"\\\\?\\vistrel-v4l2#";

std::u16string Widen(const std::string& text)
{
    std::u16string out;
    for (const char c : text)
        out += static_cast<char16_t>(static_cast<unsigned char>(c));
    return out;
}

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// The sharpening strength 0..7 of an aperture code: 0x90 is none, and 0x97 down to 0x91 sharpen
// more and more (the "Before Capture" levels 1 to 4 send 0x97, 0x95, 0x93, 0x91).
int ApertureStrength(int code)
{
    if (code <= 0x90)
        return 0;
    return 8 - std::clamp(code - 0x90, 1, 7);
}

// The length of the Huffman table starting at `table` (class/id byte, 16 counts, values), or 0
// when it runs past `end`.
size_t HuffmanTableLength(const uint8_t* table, const uint8_t* end)
{
    if (end - table < 17)
        return 0;
    size_t n = 17;
    for (int i = 1; i <= 16; ++i)
        n += table[i];
    return static_cast<size_t>(end - table) >= n ? n : 0;
}

// The DHT payloads of a small baseline JPEG made by libjpeg-turbo, which writes the standard
// tables of the JPEG standard's Annex K unless told to optimise: the tables a camera may leave
// out. Empty when the encoder fails.
std::vector<uint8_t> StandardHuffmanTables()
{
    std::vector<uint8_t> tables;
    uint8_t rgb[16 * 8 * 3] = {};
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tj != nullptr && tjCompress2(tj, rgb, 16, 0, 8, TJPF_RGB, &jpeg, &size, TJSAMP_422, 75, 0) == 0) {
        for (size_t pos = 2; pos + 4 <= size;) {
            const size_t length = (jpeg[pos + 2] << 8) | jpeg[pos + 3];
            if (jpeg[pos + 1] == 0xDA || length < 2 || pos + 2 + length > size)
                break;
            if (jpeg[pos + 1] == 0xC4)
                tables.insert(tables.end(), jpeg + pos + 4, jpeg + pos + 2 + length);
            pos += 2 + length;
        }
    }
    tjFree(jpeg);
    if (tj != nullptr)
        tjDestroy(tj);
    return tables;
}

}  // namespace

bool ParseV4l2CameraOptions(const std::string& text, V4l2CameraOptions* options, std::string* error)
{
    std::string settings = text;
    if (settings == "v4l2")
        settings.clear();
    else if (settings.rfind("v4l2:", 0) == 0)
        settings = settings.substr(5);
    V4l2CameraOptions parsed;
    size_t start = 0;
    while (!settings.empty() && start <= settings.size()) {
        const size_t end = std::min(settings.find(',', start), settings.size());
        const std::string item = settings.substr(start, end - start);
        if (item.rfind("device=", 0) == 0 && item.size() > 7 && item.size() < 256) {
            parsed.device = item.substr(7);
        } else if (item.rfind("fov=", 0) == 0) {
            char* rest = nullptr;
            const double fov = std::strtod(item.c_str() + 4, &rest);
            if (rest == item.c_str() + 4 || *rest != 0 || !(fov >= 10.0 && fov <= 170.0)) {
                *error = "v4l2 camera: fov needs degrees from 10 to 170: '" + item + "'";
                return false;
            }
            parsed.fieldOfView = fov;
        } else {
            *error = "v4l2 camera: unknown setting '" + item + "' (use device=/dev/videoN)";
            return false;
        }
        start = end + 1;
    }
    *options = parsed;
    return true;
}

V4l2Camera::V4l2Camera(const V4l2CameraOptions& options, V4l2Seam& seam, Clock& clock)
    : m_Options(options), m_Seam(seam), m_Clock(clock), m_Device(seam), m_Front(*this, clock)
{
    m_Identity.path = PATH_PREFIX + Widen(options.device);
    m_Identity.model = UVC_CAMERA_MODEL_CODE;
    m_Identity.sensorWidth = PREVIEW_WIDTH;
    m_Identity.sensorHeight = PREVIEW_WIDTH * 3 / 4;
    m_Identity.name = "USB Video Class camera";
    m_Identity.serial = options.device;
    m_Identity.firmware = "V4L2";
    m_Zoom.low = ZOOM_MIN;
    m_Zoom.high = ZOOM_MAX;
}

V4l2Camera::~V4l2Camera()
{
    Detach();
}

// ---- Device --------------------------------------------------------------------------------

bool V4l2Camera::Present()
{
    if (m_Seam.IsCharDevice(m_Options.device))
        return true;
    const int e = errno;
    m_LastError = e == ENODEV ? m_Options.device + " is not a video device (not a character device)"
                              : m_Options.device + " cannot be reached: " + std::strerror(e);
    ReportError();
    return false;
}

bool V4l2Camera::Attach()
{
    m_LastError.clear();
    if (!m_Device.Open(m_Options.device, &m_LastError)) {
        ReportError();
        return false;
    }
    m_Identity.name = m_Device.Description().card;
    m_Identity.serial = m_Device.Description().bus;
    ChooseHead();
    if (!ChooseMode(&m_LastError) || !m_Device.StartStream(m_Mode, &m_LastError)) {
        m_Device.Close();
        ReportError();
        return false;
    }
    if (m_StandardTables.empty())
        m_StandardTables = StandardHuffmanTables();
    m_Rgb.assign(static_cast<size_t>(m_Mode.width) * m_Mode.height * 3, 0);
    m_Lost = false;
    m_ReportedError.clear();
    m_SentPan = m_SentTilt = m_SentZoom = INT32_MIN;
    Follow(m_Clock.NowMs());
    // A device that comes back (replugged, powered on) has its own defaults again: the picture
    // the station set goes to it whole, also the parts the bring-up sends unchanged.
    PictureChanged(m_Front.Picture());
    return true;
}

// The station shows only its own fixed text when the camera does not start; the reason goes
// to standard error for the administrator, once for as long as it stays the same (the station
// looks for a missing camera again every second).
void V4l2Camera::ReportError()
{
    if (m_ReportErrors && !m_LastError.empty() && m_LastError != m_ReportedError)
        std::fprintf(stderr, "%s: camera: %s\n", ProgramName(), m_LastError.c_str());
    m_ReportedError = m_LastError;
}

void V4l2Camera::Detach()
{
    m_Device.Close();
}

// Each axis takes the best motor the device has: absolute positions, then relative steps, then
// speed; without any it is digital. Absolute axes start where the device is; relative and speed
// axes count from where the device is at open (pan and tilt) or from the wide end (zoom, which
// is first driven there); digital axes start at the cut-out's centre.
void V4l2Camera::ChooseHead()
{
    const int64_t now = m_Clock.NowMs();
    ChooseTurnAxis({V4L2_CID_PAN_ABSOLUTE, V4L2_CID_PAN_RELATIVE, V4L2_CID_PAN_SPEED}, PAN_TRAVEL, now, m_Pan,
                   m_PanKind, m_PanDrive);
    ChooseTurnAxis({V4L2_CID_TILT_ABSOLUTE, V4L2_CID_TILT_RELATIVE, V4L2_CID_TILT_SPEED}, TILT_TRAVEL, now, m_Tilt,
                   m_TiltKind, m_TiltDrive);
    ChooseZoom(now);
    // The head's zoom position survives a reopen: Follow drives the lens back to it.
}

void V4l2Camera::ChooseTurnAxis(const TurnControls& ids, double travel, int64_t now, MotorAxis& a, V4l2AxisKind& kind,
                                V4l2DriveAxis& d)
{
    const V4l2Control& absolute = m_Device.Control(ids.absolute);
    const V4l2Control& relative = m_Device.Control(ids.relative);
    const V4l2Control& speed = m_Device.Control(ids.speed);
    a = MotorAxis{};
    d = V4l2DriveAxis{};
    if (absolute.present) {
        kind = V4l2AxisKind::Absolute;
        a.low = absolute.minimum;
        a.high = absolute.maximum;
        a.origin = absolute.defaultValue;
        int32_t at = 0;
        if (m_Device.GetControl(ids.absolute, &at))
            a.origin = std::clamp<double>(at, absolute.minimum, absolute.maximum);
        return;
    }
    if (!relative.present && !(speed.present && speed.maximum > 0)) {
        kind = V4l2AxisKind::Digital;
        return;
    }
    kind = relative.present ? V4l2AxisKind::Relative : V4l2AxisKind::Speed;
    a.low = d.low = -travel;
    a.high = d.high = travel;
    d.id = relative.present ? ids.relative : ids.speed;
    d.unitsPerValue = relative.present ? 1.0 : SPEED_FULL_SCALE_DEGREES * 3600.0 / speed.maximum;
    d.lastMs = now;
}

void V4l2Camera::ChooseZoom(int64_t now)
{
    const V4l2Control& relative = m_Device.Control(V4L2_CID_ZOOM_RELATIVE);
    const V4l2Control& speed = m_Device.Control(V4L2_CID_ZOOM_CONTINUOUS);
    m_ZoomDrive = V4l2DriveAxis{};
    m_ZoomDrive.low = ZOOM_MIN;
    m_ZoomDrive.high = ZOOM_MAX;
    m_ZoomDrive.lastMs = now;
    if (m_Device.Control(V4L2_CID_ZOOM_ABSOLUTE).present) {
        m_ZoomKind = V4l2AxisKind::Absolute;
    } else if (relative.present && relative.maximum > 0) {
        m_ZoomKind = V4l2AxisKind::Relative;
        m_ZoomDrive.id = V4L2_CID_ZOOM_RELATIVE;
        m_ZoomDrive.unitsPerValue = ZOOM_MAX / static_cast<double>(relative.maximum);
        // The largest step out takes the lens to its wide end, where the count starts.
        m_Device.SetControl(V4L2_CID_ZOOM_RELATIVE, OnGrid(V4L2_CID_ZOOM_RELATIVE, -relative.maximum));
        m_ZoomDrive.estimate = ZOOM_MIN;
    } else if (speed.present && speed.maximum > 0) {
        m_ZoomKind = V4l2AxisKind::Speed;
        m_ZoomDrive.id = V4L2_CID_ZOOM_CONTINUOUS;
        m_ZoomDrive.unitsPerValue = ZOOM_MAX / (ZOOM_CONTINUOUS_TRAVEL_S * speed.maximum);
        // Where the lens is is unknown: it first runs out for longer than its whole travel
        // takes, to the wide end, where the count starts.
        m_ZoomDrive.estimate = ZOOM_MIN;
        m_ZoomDrive.findEndUntilMs = now + static_cast<int64_t>(ZOOM_CONTINUOUS_TRAVEL_S * 1250.0);
    } else {
        m_ZoomKind = V4l2AxisKind::Digital;
    }
}

int32_t V4l2Camera::OnGrid(uint32_t id, double value) const
{
    const V4l2Control& c = m_Device.Control(id);
    const double v = std::clamp<double>(value, c.minimum, c.maximum);
    int64_t g = c.minimum + std::llround((v - c.minimum) / c.step) * static_cast<int64_t>(c.step);
    if (g > c.maximum)
        g -= c.step;
    return static_cast<int32_t>(g);
}

void V4l2Camera::Drive(int64_t nowMs, V4l2AxisKind kind, const MotorAxis& axis, V4l2DriveAxis& d)
{
    if (kind == V4l2AxisKind::Relative) {
        // Steps larger than the control takes go in several pieces (bounded).
        for (int piece = 0; piece < 16; ++piece) {
            const int32_t v = OnGrid(d.id, (axis.At(nowMs) - d.estimate) / d.unitsPerValue);
            if (v == 0 || !m_Device.SetControl(d.id, v))
                break;
            d.estimate = std::clamp(d.estimate + v * d.unitsPerValue, d.low, d.high);
        }
        return;
    }
    if (kind != V4l2AxisKind::Speed)
        return;
    if (nowMs < d.findEndUntilMs) {
        const int32_t out = OnGrid(d.id, -1e9);
        if (out != d.sentSpeed && m_Device.SetControl(d.id, out))
            d.sentSpeed = out;
        d.lastMs = nowMs;
        return;
    }
    if (d.findEndUntilMs != 0) {
        d.findEndUntilMs = 0;
        d.lastMs = nowMs;
        // The lens is at its wide end: the count starts there, at rest.
        m_Device.SetControl(d.id, 0);
        d.sentSpeed = 0;
    }
    if (nowMs > d.lastMs)
        d.estimate =
            std::clamp(d.estimate + d.sentSpeed * d.unitsPerValue * (nowMs - d.lastMs) / 1000.0, d.low, d.high);
    d.lastMs = nowMs;
    const double wanted = Velocity(axis, nowMs) + (axis.At(nowMs) - d.estimate) / TRACK_S;
    const int32_t v = OnGrid(d.id, wanted / d.unitsPerValue);
    if (v != d.sentSpeed && m_Device.SetControl(d.id, v))
        d.sentSpeed = v;
}

// MJPEG before YUYV. With every axis motorised the smallest mode of at least 640 x 480 serves;
// a digital axis needs the largest mode to cut from.
bool V4l2Camera::ChooseMode(std::string* error)
{
    const std::vector<V4l2Mode>& modes = m_Device.Description().modes;
    const bool digital = m_PanKind == V4l2AxisKind::Digital || m_TiltKind == V4l2AxisKind::Digital ||
                         m_ZoomKind == V4l2AxisKind::Digital;
    const V4l2Mode* best = nullptr;
    auto better = [&](const V4l2Mode& m) {
        if (best == nullptr)
            return true;
        const bool mjpeg = m.fourcc == V4L2_PIX_FMT_MJPEG;
        const bool bestMjpeg = best->fourcc == V4L2_PIX_FMT_MJPEG;
        if (mjpeg != bestMjpeg)
            return mjpeg;
        const long area = static_cast<long>(m.width) * m.height;
        const long bestArea = static_cast<long>(best->width) * best->height;
        return digital ? area > bestArea : area < bestArea;
    };
    for (const V4l2Mode& m : modes)
        if (better(m))
            best = &m;
    if (best == nullptr) {
        std::string formats;
        for (const std::string& f : m_Device.Description().allFormats)
            formats += (formats.empty() ? "" : ", ") + f;
        *error = m_Options.device + " has no usable format (MJPG or YUYV of at least 640x480); it offers: " +
                 (formats.empty() ? std::string("none") : formats);
        return false;
    }
    m_Mode = *best;
    // The widest view is the mode's largest 4:3 region; digital pan or tilt cut a 640-wide
    // view from it at one mode pixel per picture pixel, so the view has room to move.
    m_WidestCut = m_Mode.width * 3 >= m_Mode.height * 4 ? m_Mode.height * 4.0 / 3.0 : m_Mode.width;
    if (m_PanKind == V4l2AxisKind::Digital || m_TiltKind == V4l2AxisKind::Digital)
        m_WidestCut = std::min<double>(m_WidestCut, PREVIEW_WIDTH);
    return true;
}

bool V4l2Camera::CanFocusAuto() const
{
    // Before the device is open the control list is empty: the front asks once, at
    // construction, and a camera without the control then keeps answering manual.
    return !m_Device.IsOpen() || m_Device.Control(V4L2_CID_FOCUS_AUTO).present;
}

void V4l2Camera::SetFocusAuto(bool automatic)
{
    m_Device.SetControl(V4L2_CID_FOCUS_AUTO, automatic ? 1 : 0);
}

// Brightness and contrast onto the controls' ranges (the station's 0..255 with its neutral
// value at the control's default); white balance automatic or manual with the red and blue
// gains as red/blue balance or, failing that, as a colour temperature; sharpness from the
// aperture code; exposure automatic until the operator takes the iris.
void V4l2Camera::PictureChanged(const PictureSettings& p)
{
    auto around = [&](uint32_t id, double value, int neutral) {
        const V4l2Control& c = m_Device.Control(id);
        if (!c.present)
            return;
        const double below = std::max(c.defaultValue - c.minimum, 0);
        const double above = std::max(c.maximum - c.defaultValue, 0);
        const double d = value - neutral;
        const double v =
            d < 0 ? c.defaultValue + d / neutral * below : c.defaultValue + d / std::max(255 - neutral, 1) * above;
        m_Device.SetControl(id, static_cast<int32_t>(std::lround(v)));
    };
    around(V4L2_CID_BRIGHTNESS, Clamp255(p.brightness), BRIGHTNESS_NEUTRAL);
    around(V4L2_CID_CONTRAST, Clamp255(p.contrast), CONTRAST_NEUTRAL);
    around(V4L2_CID_SATURATION, Clamp255(p.colour), COLOUR_NEUTRAL);
    around(V4L2_CID_SHARPNESS, ApertureStrength(p.aperture) * 255 / 7, ApertureStrength(APERTURE_DEFAULT) * 255 / 7);

    m_Device.SetControl(V4L2_CID_AUTO_WHITE_BALANCE, p.whiteAuto ? 1 : 0);
    if (!p.whiteAuto) {
        if (m_Device.Control(V4L2_CID_RED_BALANCE).present) {
            around(V4L2_CID_RED_BALANCE, Clamp255(p.redGain), WHITE_NEUTRAL_RED);
            around(V4L2_CID_BLUE_BALANCE, Clamp255(p.blueGain), WHITE_NEUTRAL_BLUE);
        } else {
            // More red (or less blue) is a warmer picture: a lower temperature setting.
            const int warmth = (p.redGain - WHITE_NEUTRAL_RED) - (p.blueGain - WHITE_NEUTRAL_BLUE);
            around(V4L2_CID_WHITE_BALANCE_TEMPERATURE, std::clamp(127.0 - warmth / 2.0, 0.0, 255.0), 127);
        }
    }
    // The exposure stays automatic until the operator first steps the iris ("IRIS", "DARKER", or
    // the older cameras' manual iris); from then on, for the camera's life, it is manual, each
    // step a fifth of a doubling from the exposure the device had at that moment.
    const V4l2Control& e = m_Device.Control(V4L2_CID_EXPOSURE_ABSOLUTE);
    if (!m_ExposureManual && (p.irisManual || p.iris != m_LastIris)) {
        m_ExposureManual = true;
        m_IrisBase = m_LastIris;
        int32_t now = e.defaultValue;
        m_ExposureBase = e.present && m_Device.GetControl(V4L2_CID_EXPOSURE_ABSOLUTE, &now) ? now : e.defaultValue;
    }
    m_LastIris = p.iris;
    if (m_Device.Control(V4L2_CID_EXPOSURE_AUTO).present) {
        if (!m_ExposureManual) {
            m_Device.SetControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY);
        } else {
            m_Device.SetControl(V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL);
            if (e.present)
                m_Device.SetControl(V4L2_CID_EXPOSURE_ABSOLUTE,
                                    static_cast<int32_t>(std::lround(std::max(m_ExposureBase, 1.0) *
                                                                     std::exp2((p.iris - m_IrisBase) / 5.0))));
        }
    }
}

// ---- Driver operations ---------------------------------------------------------------------

int V4l2Camera::IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                          uint32_t outputLength, uint32_t* bytesReturned)
{
    const int result = m_Front.IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned);
    if (m_Device.Streaming())
        Follow(m_Clock.NowMs());
    return result;
}

int V4l2Camera::Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead)
{
    return m_Front.Read(handle, buffer, length, bytesRead);
}

int V4l2Camera::ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead,
                           StreamFrame* kind)
{
    return m_Front.ReadStream(handle, buffer, length, bytesRead, kind);
}

// ---- Head ----------------------------------------------------------------------------------

double V4l2Camera::CutWidth(int64_t nowMs) const
{
    if (m_ZoomKind != V4l2AxisKind::Digital)
        return m_WidestCut;
    const double ratio = std::max(1.0, m_WidestCut / NARROWEST_CUT);
    return m_WidestCut / (1.0 + (ratio - 1.0) * m_Zoom.At(nowMs) / ZOOM_MAX);
}

double V4l2Camera::FieldDegrees(int64_t nowMs) const
{
    double optical = 1.0;
    const V4l2Control& z = m_Device.Control(V4L2_CID_ZOOM_ABSOLUTE);
    if (m_ZoomKind == V4l2AxisKind::Absolute && z.maximum > z.minimum) {
        const double fraction = m_Zoom.At(nowMs) / ZOOM_MAX;
        const double value = z.minimum + fraction * (z.maximum - z.minimum);
        // Zoom values are focal lengths: the field narrows as their ratio.
        optical = z.minimum > 0 ? z.minimum / value : 1.0 / (1.0 + (NOMINAL_OPTICAL_ZOOM - 1.0) * fraction);
    } else if (m_ZoomKind == V4l2AxisKind::Relative || m_ZoomKind == V4l2AxisKind::Speed) {
        optical = 1.0 / (1.0 + (NOMINAL_OPTICAL_ZOOM - 1.0) * m_Zoom.At(nowMs) / ZOOM_MAX);
    }
    return m_Options.fieldOfView * CutWidth(nowMs) / std::max(m_Mode.width, 1) * optical;
}

double V4l2Camera::UnitsPerPixel(V4l2AxisKind kind, int64_t nowMs) const
{
    if (kind != V4l2AxisKind::Digital)
        return FieldDegrees(nowMs) * 3600.0 / PREVIEW_WIDTH;
    return CutWidth(nowMs) / PREVIEW_WIDTH;
}

// The digital axes keep the cut-out inside the mode frame at the current zoom.
void V4l2Camera::LimitDigitalAxes(int64_t nowMs)
{
    const double cut = CutWidth(nowMs);
    if (m_PanKind == V4l2AxisKind::Digital) {
        m_Pan.high = std::max(0.0, (m_Mode.width - cut) / 2.0);
        m_Pan.low = -m_Pan.high;
    }
    if (m_TiltKind == V4l2AxisKind::Digital) {
        m_Tilt.high = std::max(0.0, (m_Mode.height - cut * 3.0 / 4.0) / 2.0);
        m_Tilt.low = -m_Tilt.high;
    }
}

void V4l2Camera::Follow(int64_t nowMs)
{
    LimitDigitalAxes(nowMs);
    auto send = [&](V4l2AxisKind kind, uint32_t id, double value, int32_t* sent) {
        const int32_t v = static_cast<int32_t>(std::lround(value));
        if (kind == V4l2AxisKind::Absolute && v != *sent && m_Device.SetControl(id, v))
            *sent = v;
    };
    send(m_PanKind, V4L2_CID_PAN_ABSOLUTE, m_Pan.At(nowMs), &m_SentPan);
    send(m_TiltKind, V4L2_CID_TILT_ABSOLUTE, m_Tilt.At(nowMs), &m_SentTilt);
    const V4l2Control& z = m_Device.Control(V4L2_CID_ZOOM_ABSOLUTE);
    send(m_ZoomKind, V4L2_CID_ZOOM_ABSOLUTE, z.minimum + m_Zoom.At(nowMs) / ZOOM_MAX * (z.maximum - z.minimum),
         &m_SentZoom);
    Drive(nowMs, m_PanKind, m_Pan, m_PanDrive);
    Drive(nowMs, m_TiltKind, m_Tilt, m_TiltDrive);
    Drive(nowMs, m_ZoomKind, m_Zoom, m_ZoomDrive);
}

void V4l2Camera::RunZoom(int64_t nowMs, int direction, int speedSet)
{
    m_Zoom.Run(nowMs, direction * ZOOM_POSITION_SPEEDS[std::clamp(speedSet, 0, 2)]);
    Follow(nowMs);
}

void V4l2Camera::ZoomTo(int64_t nowMs, int position)
{
    m_Zoom.Seek(nowMs, position, ZOOM_TO_POSITION_SPEED);
    Follow(nowMs);
}

// An absolute zoom is read from the device: a value other than the one last sent (the lens
// moved by someone else) maps back onto the station's positions.
int V4l2Camera::ZoomPosition(int64_t nowMs)
{
    const V4l2Control& z = m_Device.Control(V4L2_CID_ZOOM_ABSOLUTE);
    int32_t value = 0;
    if (m_ZoomKind == V4l2AxisKind::Absolute && z.maximum > z.minimum && Velocity(m_Zoom, nowMs) == 0.0 &&
        m_Device.GetControl(V4L2_CID_ZOOM_ABSOLUTE, &value) && value != m_SentZoom) {
        const double position = (value - z.minimum) * static_cast<double>(ZOOM_MAX) / (z.maximum - z.minimum);
        m_Zoom.Seek(nowMs, position, ZOOM_TO_POSITION_SPEED);
        m_Zoom.Stop(nowMs);
        m_Zoom.origin = std::clamp<double>(position, ZOOM_MIN, ZOOM_MAX);
        m_SentZoom = value;
    }
    return static_cast<int>(std::lround(m_Zoom.At(nowMs)));
}

void V4l2Camera::RunPanTilt(int64_t nowMs, int pan, int tilt, int speedSet)
{
    const double pixels = PAN_TILT_PIXEL_SPEEDS[std::clamp(speedSet, 0, 2)];
    m_Pan.Run(nowMs, pan * pixels * UnitsPerPixel(m_PanKind, nowMs));
    // Turning up is a higher tilt position, and a cut-out further up (a smaller y).
    const double tiltSign = m_TiltKind != V4l2AxisKind::Digital ? 1.0 : -1.0;
    m_Tilt.Run(nowMs, tiltSign * tilt * pixels * UnitsPerPixel(m_TiltKind, nowMs));
    Follow(nowMs);
}

void V4l2Camera::StepPanTilt(int64_t nowMs, int pan, int tilt)
{
    if (pan != 0)
        m_Pan.Jump(nowMs, pan * SINGLE_STEP_PIXELS * UnitsPerPixel(m_PanKind, nowMs));
    const double tiltSign = m_TiltKind != V4l2AxisKind::Digital ? 1.0 : -1.0;
    if (tilt != 0)
        m_Tilt.Jump(nowMs, tiltSign * tilt * SINGLE_STEP_PIXELS * UnitsPerPixel(m_TiltKind, nowMs));
    Follow(nowMs);
}

// Absolute axes drive to the control's default; relative and speed axes use the device's
// reset where it has one (the count starts again there) and otherwise drive back to where
// they were at open; digital axes centre the cut-out.
void V4l2Camera::Home(int64_t nowMs)
{
    auto home = [&](V4l2AxisKind kind, uint32_t absoluteId, uint32_t resetId, MotorAxis& a, V4l2DriveAxis& d) {
        const bool drive = kind == V4l2AxisKind::Relative || kind == V4l2AxisKind::Speed;
        if (drive && m_Device.Control(resetId).present) {
            if (kind == V4l2AxisKind::Speed && m_Device.SetControl(d.id, 0))
                d.sentSpeed = 0;
            m_Device.SetControl(resetId, 1);
            a.Jump(nowMs, -a.At(nowMs));
            a.Stop(nowMs);
            d.estimate = 0.0;
            d.lastMs = nowMs;
            return;
        }
        const double target = kind == V4l2AxisKind::Absolute ? m_Device.Control(absoluteId).defaultValue : 0.0;
        a.Seek(nowMs, target, DRIVE_PIXEL_SPEED * UnitsPerPixel(kind, nowMs));
    };
    home(m_PanKind, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_PAN_RESET, m_Pan, m_PanDrive);
    home(m_TiltKind, V4L2_CID_TILT_ABSOLUTE, V4L2_CID_TILT_RESET, m_Tilt, m_TiltDrive);
    Follow(nowMs);
}

// The station sends trunc(pixels x f) steps with f the correction factor of the zoom position
// for the model answered; dividing by the same f gives back the preview pixels meant.
void V4l2Camera::MoveBy(int64_t nowMs, int panSteps, int tiltSteps)
{
    const double factor = CorrectionFactor(V4L2_OPTICS_MODEL, ZoomPosition(nowMs));
    if (!(factor > 0.0))
        return;
    const double panPixels = panSteps / factor;
    const double tiltPixels = tiltSteps / factor;
    const double panUnits = UnitsPerPixel(m_PanKind, nowMs);
    const double tiltUnits = UnitsPerPixel(m_TiltKind, nowMs);
    const double tiltSign = m_TiltKind != V4l2AxisKind::Digital ? 1.0 : -1.0;
    m_Pan.Seek(nowMs, m_Pan.At(nowMs) + panPixels * panUnits, DRIVE_PIXEL_SPEED * panUnits);
    m_Tilt.Seek(nowMs, m_Tilt.At(nowMs) + tiltSign * tiltPixels * tiltUnits, DRIVE_PIXEL_SPEED * tiltUnits);
    Follow(nowMs);
}

void V4l2Camera::CutOut(double* centreX, double* centreY, double* width) const
{
    const int64_t now = m_Clock.NowMs();
    *centreX = m_Mode.width / 2.0 + (m_PanKind == V4l2AxisKind::Digital ? m_Pan.At(now) : 0.0);
    *centreY = m_Mode.height / 2.0 + (m_TiltKind == V4l2AxisKind::Digital ? m_Tilt.At(now) : 0.0);
    *width = CutWidth(now);
}

// ---- Frames --------------------------------------------------------------------------------

bool V4l2Camera::DecodeToRgb(const uint8_t* data, size_t size)
{
    const int w = m_Mode.width;
    const int h = m_Mode.height;
    if (m_Mode.fourcc == V4L2_PIX_FMT_YUYV) {
        if (size < static_cast<size_t>(w) * h * 2)
            return false;
        // Full-range Y0 U Y1 V, the inverse of the virtual camera's packing.
        for (size_t i = 0, n = static_cast<size_t>(w) * h / 2; i < n; ++i) {
            const uint8_t* s = data + 4 * i;
            const int u = s[1] - 128;
            const int v = s[3] - 128;
            for (int k = 0; k < 2; ++k) {
                const int y = s[2 * k];
                uint8_t* d = &m_Rgb[(2 * i + k) * 3];
                d[0] = static_cast<uint8_t>(Clamp255(y + (1398 * v) / 1024));
                d[1] = static_cast<uint8_t>(Clamp255(y - (716 * v + 342 * u) / 1024));
                d[2] = static_cast<uint8_t>(Clamp255(y + (1774 * u) / 1024));
            }
        }
        return true;
    }
    return m_Decoder.Decode(data, size, w, h, m_Rgb.data());
}

// Whether every Huffman table in the DHT segment body [body, end) is the standard table of its
// class and slot.
bool V4l2Camera::StandardTablesOnly(const uint8_t* body, const uint8_t* end) const
{
    for (const uint8_t* t = body; t < end;) {
        const size_t n = HuffmanTableLength(t, end);
        if (n == 0)
            return false;
        bool standard = false;
        const uint8_t* s = m_StandardTables.data();
        const uint8_t* sEnd = s + m_StandardTables.size();
        for (size_t m = 0; s < sEnd && (m = HuffmanTableLength(s, sEnd)) != 0; s += m)
            if (m == n && std::memcmp(s, t, n) == 0)
                standard = true;
        if (!standard)
            return false;
        t += n;
    }
    return true;
}

// The offset of the start-of-scan segment when every segment before it is one the station's
// decoder takes: a baseline 4:2:2 frame header of the request's size with components 1..3,
// standard Huffman tables only, no restart interval. 0 for any other frame.
size_t V4l2Camera::StationReadyScan(const uint8_t* data, size_t size, const FrameRequest& request) const
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 0;
    bool frameHeader = false;
    for (size_t pos = 2; pos + 4 <= size;) {
        const uint8_t marker = data[pos + 1];
        const size_t length = (data[pos + 2] << 8) | data[pos + 3];
        if (data[pos] != 0xFF || length < 2 || pos + 2 + length > size)
            return 0;
        const uint8_t* body = data + pos + 4;
        if (marker == 0xDA)
            return frameHeader ? pos : 0;
        if (marker == 0xC0) {
            // B.2.2 frame header: P, Y, X, Nf, then per component C, H/V, Tq.
            if (length != 17 || body[0] != 8 || ((body[1] << 8) | body[2]) != request.height ||
                ((body[3] << 8) | body[4]) != request.width || body[5] != 3)
                return 0;
            static constexpr uint8_t LAYOUT[3][2] = {{1, 0x21}, {2, 0x11}, {3, 0x11}};
            for (int c = 0; c < 3; ++c)
                if (body[6 + 3 * c] != LAYOUT[c][0] || body[7 + 3 * c] != LAYOUT[c][1])
                    return 0;
            frameHeader = true;
        } else if (marker == 0xC4) {
            if (!StandardTablesOnly(body, data + pos + 2 + length))
                return 0;
        } else if ((marker >= 0xC1 && marker <= 0xCF && marker != 0xC8) || marker == 0xDD) {
            return 0;  // not baseline, or a restart interval
        }
        pos += 2 + length;
    }
    return 0;
}

bool V4l2Camera::PassThrough(const uint8_t* data, size_t size, const FrameRequest& request,
                             std::vector<uint8_t>* frame) const
{
    if (m_Mode.fourcc != V4L2_PIX_FMT_MJPEG || !request.compressed || request.width != m_Mode.width ||
        request.height != m_Mode.height || m_StandardTables.empty())
        return false;
    // The whole frame must be the view: a digital axis could move the cut-out.
    double cx = 0, cy = 0, cut = 0;
    CutOut(&cx, &cy, &cut);
    if (cut != m_Mode.width || cx != m_Mode.width / 2.0 || cy != m_Mode.height / 2.0)
        return false;
    const size_t scan = StationReadyScan(data, size, request);
    if (scan == 0)
        return false;
    // Everything but the DHT segments, into the reused frame.
    frame->resize(size);
    std::memcpy(frame->data(), data, 2);
    size_t write = 2;
    for (size_t pos = 2; pos < scan;) {
        const size_t length = (data[pos + 2] << 8) | data[pos + 3];
        if (data[pos + 1] != 0xC4) {
            std::memcpy(frame->data() + write, data + pos, 2 + length);
            write += 2 + length;
        }
        pos += 2 + length;
    }
    std::memcpy(frame->data() + write, data + scan, size - scan);
    frame->resize(write + size - scan);
    return true;
}

// The view (the cut-out, scaled to width x height with bilinear 16.16 fixed-point sampling) of
// the decoded sensor frame, into m_View.
void V4l2Camera::ScaleCutOut(int w, int h)
{
    double cx = 0, cy = 0, cut = 0;
    CutOut(&cx, &cy, &cut);
    const double cutH = cut * 3.0 / 4.0;
    const double x0 = std::clamp(cx - cut / 2.0, 0.0, std::max(0.0, m_Mode.width - cut));
    const double y0 = std::clamp(cy - cutH / 2.0, 0.0, std::max(0.0, m_Mode.height - cutH));
    m_View.resize(static_cast<size_t>(w) * h * 3);
    m_ColumnSource.resize(static_cast<size_t>(w));
    const int maxX = m_Mode.width - 1;
    const int maxY = m_Mode.height - 1;
    for (int x = 0; x < w; ++x)
        m_ColumnSource[x] =
            static_cast<int>(std::clamp((x0 + (x + 0.5) * cut / w - 0.5) * 65536.0, 0.0, maxX * 65536.0));
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(std::clamp((y0 + (y + 0.5) * cutH / h - 0.5) * 65536.0, 0.0, maxY * 65536.0));
        const int r0 = sy >> 16;
        const int r1 = std::min(r0 + 1, maxY);
        const int fy = (sy >> 8) & 0xFF;
        const uint8_t* row0 = &m_Rgb[static_cast<size_t>(r0) * m_Mode.width * 3];
        const uint8_t* row1 = &m_Rgb[static_cast<size_t>(r1) * m_Mode.width * 3];
        uint8_t* out = &m_View[static_cast<size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x) {
            const int sx = m_ColumnSource[x];
            const int c0 = sx >> 16;
            const int c1 = std::min(c0 + 1, maxX);
            const int fx = (sx >> 8) & 0xFF;
            for (int c = 0; c < 3; ++c) {
                const int top = row0[c0 * 3 + c] * (256 - fx) + row0[c1 * 3 + c] * fx;
                const int bottom = row1[c0 * 3 + c] * (256 - fx) + row1[c1 * 3 + c] * fx;
                out[x * 3 + c] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
}

// A frame that the station's decoder takes as it is passes through. Any other is decoded here,
// once, and its view given as a packed frame where the reader welcomes one (the station's link
// always does), so that it is not compressed again only to be decoded a second time; a reader
// that asked for compressed frames alone gets the view encoded in the camera's frame layout.
bool V4l2Camera::ReadFrame(const FrameRequest& request, std::vector<uint8_t>* frame, bool* packed)
{
    m_pLastFrame = frame;
    m_LastPassedThrough = false;
    const int64_t now = m_Clock.NowMs();
    Follow(now);
    const uint8_t* data = nullptr;
    size_t size = 0;
    switch (m_Device.NextFrame(V4L2_FRAME_WAIT_MS, &data, &size)) {
    case V4l2Device::Wait::Failed:
        m_Lost = true;
        m_LastError = m_Options.device + " stopped answering (unplugged?)";
        return false;
    case V4l2Device::Wait::TimedOut:
        m_LastError = m_Options.device + " delivered no frame in time";
        return false;
    case V4l2Device::Wait::Frame:
        break;
    }
    if (PassThrough(data, size, request, frame)) {
        m_Device.ReleaseFrame();
        m_LastPassedThrough = true;
        return true;
    }
    const bool decoded = DecodeToRgb(data, size);
    m_Device.ReleaseFrame();
    if (!decoded)
        return false;

    const int w = request.width;
    const int h = request.height;
    ScaleCutOut(w, h);
    if (request.compressed && !request.packedWelcome) {
        FrameQuantTables tables;
        NaturalQuantTables(request, tables.luma, tables.chroma);
        return m_Encoder.Encode(m_View.data(), w, h, tables, frame) && frame->size() >= 2;
    }
    frame->resize(static_cast<size_t>(w) * h * 2);
    ConvertRgbToPacked(m_View.data(), w, h, frame->data());
    *packed = request.compressed;
    return true;
}

std::unique_ptr<V4l2Camera> CreateV4l2Camera(const std::string& text, V4l2Seam& seam, Clock& clock, std::string* error)
{
    V4l2CameraOptions options;
    if (!ParseV4l2CameraOptions(text, &options, error))
        return nullptr;
    auto camera = std::make_unique<V4l2Camera>(options, seam, clock);
    camera->m_ReportErrors = &seam == &SystemV4l2Seam();
    return camera;
}

// ---- Listing -------------------------------------------------------------------------------

std::string ListV4l2Cameras(V4l2Seam& seam)
{
    std::string out;
    for (const std::string& path : seam.ListDevices()) {
        V4l2Device device(seam);
        std::string error;
        if (!device.Open(path, &error))
            continue;  // metadata nodes, output devices and the like
        const V4l2Description& d = device.Description();
        out += path + ": " + d.card + " (" + d.bus + ")\n";
        std::string modes;
        for (const V4l2Mode& m : d.modes)
            modes += " " + FourccText(m.fourcc) + " " + std::to_string(m.width) + "x" + std::to_string(m.height);
        out += "  formats:" + (modes.empty() ? std::string(" none usable") : modes) + "\n";
        auto kind = [&](uint32_t absoluteId, uint32_t relativeId, uint32_t speedId) {
            return device.Control(absoluteId).present   ? "motorised (absolute)"
                   : device.Control(relativeId).present ? "motorised (relative)"
                   : device.Control(speedId).present    ? "motorised (speed)"
                                                        : "digital";
        };
        out += std::string("  pan ") + kind(V4L2_CID_PAN_ABSOLUTE, V4L2_CID_PAN_RELATIVE, V4L2_CID_PAN_SPEED) +
               ", tilt " + kind(V4L2_CID_TILT_ABSOLUTE, V4L2_CID_TILT_RELATIVE, V4L2_CID_TILT_SPEED) + ", zoom " +
               kind(V4L2_CID_ZOOM_ABSOLUTE, V4L2_CID_ZOOM_RELATIVE, V4L2_CID_ZOOM_CONTINUOUS) + "\n";
    }
    return out.empty() ? "no camera found\n" : out;
}
