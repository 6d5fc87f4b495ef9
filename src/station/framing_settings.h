// The framing assistant's settings: its overlay on the live picture, "Capture when framed", and
// the framing rules: roll in degrees, the others in percent of the crop's height (eye line from
// the bottom, chin to crown, the clear band above the hair) or width (centring). Loaded and
// saved by settings_store.h, which keeps each band's low end at or below its high end.
#pragma once

struct FramingSettings {
    int m_FramingOverlay = 0;
    int m_CaptureWhenFramed = 0;
    int m_FramingRollLimit = 0;
    int m_FramingEyeLineLow = 0;
    int m_FramingEyeLineHigh = 0;
    int m_FramingFaceHeightLow = 0;
    int m_FramingFaceHeightHigh = 0;
    int m_FramingCentreTolerance = 0;
    int m_FramingHairBand = 0;

    bool operator==(const FramingSettings&) const = default;
};
