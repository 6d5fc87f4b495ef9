// A V4L2 camera over a fake device, made as the station makes one from its option text and put in
// a test's camera slot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_v4l2_device.h"
#include "support/camera_slot.h"
#include "v4l2_camera/v4l2_camera.h"

namespace v4l2test {

// Makes a fake device of `config` and a camera over it, and puts the camera in `slot` (the slot is
// empty when the camera cannot be made, which fails the test). True when the camera was made.
inline bool PutFakeV4l2Camera(const FakeConfig& config, Clock& clock, std::unique_ptr<FakeV4l2Device>& fake,
                              std::unique_ptr<V4l2Camera>& camera, CameraSlot& slot)
{
    fake = std::make_unique<FakeV4l2Device>(config, clock);
    std::string error;
    camera = CreateV4l2Camera("v4l2:device=" + config.path, *fake, clock, &error);
    EXPECT_NE(camera, nullptr) << error;
    slot.Put(camera.get());
    return camera != nullptr;
}

}  // namespace v4l2test
