// A camera link on a recording driver, opened fresh for each test and closed after it.
#pragma once

#include <gtest/gtest.h>

#include "camera_link/camera_link.h"
#include "recording_driver.h"

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override { CameraInstallDriver(&driver); }
    void TearDown() override
    {
        CameraClose();
        CameraInstallDriver(nullptr);
    }
    // Opens the link and forgets the calls open made.
    void Open()
    {
        ASSERT_EQ(CameraOpen(), 0);
        driver.calls.clear();
    }
    int Get(unsigned id, unsigned size = 4, unsigned* count = nullptr)
    {
        uint8_t buffer[16] = {};
        const int r = CameraGetProperty(id, buffer, size, count);
        lastGet = static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
        return r;
    }
    int Set(unsigned id, int value, unsigned size = 4) { return CameraSetProperty(id, value, size); }

    RecordingDriver driver;
    uint16_t lastGet = 0;
};
