// The link's lifecycle: CameraOpen finds and opens the camera, reads its information block,
// stores the property defaults, programs the camera and creates the frame decoder; CameraClose
// undoes all of it. It sits above the channel primitives, the camera state and the command set.
#include "camera_link/link_internal.h"

#include <new>

#include "frame_decoder/jpeg_decoder.h"
#include "frame_decoder/pixel_convert.h"

int CameraOpen()
{
    if (g_Device != INVALID_DEVICE_HANDLE)
        return 0;
    CameraDriver* driver = CameraInstalledDriver();
    char16_t path[DEVICE_PATH_UNITS] = {};
    if (driver == nullptr || driver->FindInterfacePath(CAMERA_INTERFACE_GUID, path) != 0) {
        CameraClose();
        return 1;
    }
    path[DEVICE_PATH_UNITS - 1] = 0;
    g_Device = driver->Open(path);
    if (g_Device == INVALID_DEVICE_HANDLE) {
        CameraClose();
        return 1;
    }

    g_Link = CameraLinkState{};
    g_Link.frameLock = new (std::nothrow) std::timed_mutex;
    if (g_Link.frameLock == nullptr) {
        CameraClose();
        return 1;
    }
    // A camera without its information block still works; the fields then read as zero.
    if (ChannelReadDeviceInfo(&g_Link.info) != 0)
        g_Link.info = DeviceInfoBlock{};

    StoreModeDefaults();
    ProgramCameraAtOpen();

    if (JpegDecoderCreate(&g_Link.decoder, JPEG_OUTPUT_YCBYCR, 0) != JPEG_OK) {
        g_Link.decoderCreated = 0;
        g_Link.decoder = nullptr;
        CameraClose();
        return 1;
    }
    g_Link.decoderCreated = 1;
    return 0;
}

int CameraClose()
{
    if (g_Device != INVALID_DEVICE_HANDLE) {
        StopStreaming();
        g_Link.enableShadow = 0;
        ChannelWriteRegister(23, 0);
        if (CameraInstalledDriver() != nullptr)
            CameraInstalledDriver()->Close(g_Device);
        g_Device = INVALID_DEVICE_HANDLE;
    }
    FreeFrameBuffers();
    if (g_Link.decoderCreated) {
        JpegDecoderDestroy(&g_Link.decoder);
        g_Link.decoderCreated = 0;
    }
    delete g_Link.frameLock;
    g_Link.frameLock = nullptr;
    return 0;
}
