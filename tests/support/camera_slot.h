// A camera driver that stands for the camera a test makes later, so that a test's camera link
// (and the station context or window over it) can be made first, with the fixture. Every call
// goes to the camera put in the slot; with none, no camera is found. The camera must stay alive
// while it is in the slot and the link is open.
#pragma once

#include "camera_link/camera_driver.h"

class CameraSlot : public CameraDriver {
public:
    void Put(CameraDriver* camera) { m_Camera = camera; }

    int FindInterfacePath(const DeviceInterfaceGuid& classGuid, char16_t* path) override
    {
        return m_Camera != nullptr ? m_Camera->FindInterfacePath(classGuid, path) : 1;
    }
    DeviceHandle Open(const char16_t* path) override
    {
        return m_Camera != nullptr ? m_Camera->Open(path) : INVALID_DEVICE_HANDLE;
    }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* bytesReturned) override
    {
        return m_Camera != nullptr
                   ? m_Camera->IoControl(handle, code, input, inputLength, output, outputLength, bytesReturned)
                   : 1;
    }
    int Read(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead) override
    {
        return m_Camera != nullptr ? m_Camera->Read(handle, buffer, length, bytesRead) : 1;
    }
    int ReadStream(DeviceHandle handle, void* buffer, uint32_t length, uint32_t* bytesRead, StreamFrame* kind) override
    {
        *kind = StreamFrame::AsAsked;
        return m_Camera != nullptr ? m_Camera->ReadStream(handle, buffer, length, bytesRead, kind) : 1;
    }
    void Close(DeviceHandle handle) override
    {
        if (m_Camera != nullptr)
            m_Camera->Close(handle);
    }

private:
    CameraDriver* m_Camera = nullptr;
};
