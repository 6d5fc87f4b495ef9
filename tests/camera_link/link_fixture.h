// A camera link of its own on a recording driver for each test, closed when the test ends.
#pragma once

#include <gtest/gtest.h>

#include "camera_link/camera_link.h"
#include "recording_driver.h"

class LinkTest : public ::testing::Test {
protected:
    // Opens the link and forgets the calls open made.
    void Open()
    {
        ASSERT_TRUE(link.CameraOpen().Ok());
        driver.calls.clear();
    }
    // Property requests through the link, answering with the cause of their outcome.
    Cause Get(unsigned id, unsigned size = 4, unsigned* count = nullptr)
    {
        uint8_t buffer[16] = {};
        const Status r = link.CameraGetProperty(id, buffer, size, count);
        lastGet = static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
        return r.cause;
    }
    Cause Set(unsigned id, int value, unsigned size = 4) { return link.CameraSetProperty(id, value, size).cause; }

    RecordingDriver driver;
    CameraLink link{&driver};  // after the driver: it ends first
    uint16_t lastGet = 0;
};
