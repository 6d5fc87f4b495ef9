// How a still is taken and where it goes: flash and review choices, the crop, the colour
// correction of the review panel, and the output (clipboard, JPEG or BMP file, fixed or typed
// name). Loaded and saved by settings_store.h; the values here are those before a load.
#pragma once

#include <cstdint>
#include <string>

#include "station/station_constants.h"

// The crop rectangle inside the frame, in frame pixels.
struct CropRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct CaptureSettings {
    int m_PreviewCapture = -1;  // 1 review each still; -1 until loaded (no radio checked)
    int m_FlashCapture = -1;    // 1 capture with flash; -1 until loaded
    int m_LiveCapture = 0;      // still quality without flash: 0 fastest .. 2 best

    // The output.
    int m_CaptureType = 0;        // 0 clipboard, 1 JPG file, 2 BMP file
    int m_CompressionFactor = 0;  // JPEG compression factor
    int m_SaveFileType = 0;       // 0 fixed name, 1 operator-typed name
    std::string m_JpgFileName;    // "JPG File Name": fixed output file, no extension
    std::string m_Path;           // "Path": folder for operator-named files, ends with '/'

    // The crop: its size, always centred in the frame.
    int m_CropSelect = 0;
    int m_CropWidth = 0;
    int m_CropHeight = 0;
    int CropLeft() const { return CropLeftFor(m_CropWidth); }
    int CropTop() const { return CropTopFor(m_CropHeight); }
    CropRect Crop() const { return {CropLeft(), CropTop(), m_CropWidth, m_CropHeight}; }

    // The review panel's colour correction; the four values are signed bytes.
    int8_t m_RedFlashCorrection = 0;
    int8_t m_BlueFlashCorrection = 0;
    int8_t m_RedLiveCorrection = 0;
    int8_t m_BlueLiveCorrection = 0;
    int m_ColorCorrectionLock = 0;
    float m_AutoCorrectionFactor = 0.0f;  // saved as its "%g" text
    int m_RotationAngle = 0;              // set to 0 by the load, saved

    bool operator==(const CaptureSettings&) const = default;
};
