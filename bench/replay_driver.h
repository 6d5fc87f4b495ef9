// A camera driver for benchmarks that serves one pre-made camera frame on every read, so a frame
// costs the camera nothing and only the station's own work is measured. Control requests go to
// another driver when one is given (a virtual camera, so that the station's bring-up finds its
// model); otherwise they are answered with zeros, except the sensor's maximum size (640 x 480).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "camera_link/camera_driver.h"
#include "virtual_camera/frame_encoder.h"
#include "virtual_camera/portrait_scene.h"

class ReplayDriver : public CameraDriver {
public:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    explicit ReplayDriver(std::vector<uint8_t> frame, CameraDriver* controls = nullptr)
        : m_Frame(std::move(frame)), m_Controls(controls)
    {
    }
    int FindInterfacePath(const DeviceInterfaceGuid& guid, char16_t* path) override
    {
        if (m_Controls != nullptr)
            return m_Controls->FindInterfacePath(guid, path);
        path[0] = u'r';
        path[1] = 0;
        return 0;
    }
    DeviceHandle Open(const char16_t* path) override { return m_Controls != nullptr ? m_Controls->Open(path) : 1; }
    int IoControl(DeviceHandle handle, uint32_t code, const void* input, uint32_t inputLength, void* output,
                  uint32_t outputLength, uint32_t* returned) override
    {
        if (m_Controls != nullptr)
            return m_Controls->IoControl(handle, code, input, inputLength, output, outputLength, returned);
        if (output != nullptr && outputLength >= 2) {
            std::memset(output, 0, outputLength);
            // Sensor maximum: 640 x 480 (registers 33 and 34).
            const auto* h = static_cast<const uint8_t*>(input);
            const int reg = h != nullptr ? h[6] | (h[7] << 8) : 0;
            const uint16_t v = reg == 33 ? WIDTH : (reg == 34 ? HEIGHT : 0);
            static_cast<uint8_t*>(output)[0] = static_cast<uint8_t>(v);
            static_cast<uint8_t*>(output)[1] = static_cast<uint8_t>(v >> 8);
        }
        *returned = outputLength;
        return 0;
    }
    int Read(DeviceHandle, void* buffer, uint32_t length, uint32_t* read) override
    {
        const uint32_t n = m_Frame.size() < length ? static_cast<uint32_t>(m_Frame.size()) : length;
        std::memcpy(buffer, m_Frame.data(), n);
        *read = n;
        ++m_Reads;
        return 0;
    }
    void Close(DeviceHandle handle) override
    {
        if (m_Controls != nullptr)
            m_Controls->Close(handle);
    }
    // Frames served so far.
    long Reads() const { return m_Reads; }

private:
    std::vector<uint8_t> m_Frame;
    CameraDriver* m_Controls;
    long m_Reads = 0;
};

// The virtual camera's portrait as one compressed camera frame (640 x 480).
inline std::vector<uint8_t> ReplayPortraitFrame()
{
    std::vector<uint8_t> rgb(ReplayDriver::WIDTH * ReplayDriver::HEIGHT * 3);
    RenderPortrait(rgb.data(), ReplayDriver::WIDTH, ReplayDriver::HEIGHT, SceneView{0.0, 0.0, 2.0, 10.0f, 0});
    return EncodeCameraFrame(rgb.data(), ReplayDriver::WIDTH, ReplayDriver::HEIGHT, 75);
}
