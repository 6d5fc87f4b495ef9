// The link's lifecycle: CameraOpen finds and opens the camera, reads its information block,
// stores the property defaults, programs the camera and creates the frame decoder; CameraClose
// undoes all of it, and so does the link's end. It sits above the channel primitives, the
// camera state and the command set.
#include "camera_link/camera_link.h"

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

CameraLink::CameraLink(CameraDriver* driver) : m_Driver(driver)
{
}

CameraLink::~CameraLink()
{
    CameraClose();
}

Status CameraLink::CameraOpen()
{
    if (m_Device != INVALID_DEVICE_HANDLE)
        return Success();
    char16_t path[DEVICE_PATH_UNITS] = {};
    if (m_Driver == nullptr || m_Driver->FindInterfacePath(CAMERA_INTERFACE_GUID, path) != 0) {
        CameraClose();
        return Failure(Cause::NotOpen, "no camera found");
    }
    path[DEVICE_PATH_UNITS - 1] = 0;
    m_Device = m_Driver->Open(path);
    if (m_Device == INVALID_DEVICE_HANDLE) {
        CameraClose();
        return Failure(Cause::NotOpen, "the camera could not be opened");
    }

    m_State = CameraLinkState{};
    // A camera without its information block still works; the fields then read as zero.
    if (ChannelReadDeviceInfo(&m_State.info) != 0)
        m_State.info = DeviceInfoBlock{};

    StoreModeDefaults();
    ProgramCameraAtOpen();

    if (JpegDecoderCreate(&m_State.decoder, JPEG_OUTPUT_YCBYCR, 0) != JPEG_OK) {
        m_State.decoderCreated = 0;
        m_State.decoder = nullptr;
        CameraClose();
        return Failure(Cause::NoMemory, "the frame decoder could not be created");
    }
    m_State.decoderCreated = 1;
    return Success();
}

Status CameraLink::CameraClose()
{
    if (m_Device != INVALID_DEVICE_HANDLE) {
        StopStreaming();
        m_State.enableShadow = 0;
        ChannelWriteRegister(23, 0);
        if (m_Driver != nullptr)
            m_Driver->Close(m_Device);
        m_Device = INVALID_DEVICE_HANDLE;
    }
    FreeFrameBuffers();
    if (m_State.decoderCreated) {
        JpegDecoderDestroy(&m_State.decoder);
        m_State.decoderCreated = 0;
    }
    return Success();
}
