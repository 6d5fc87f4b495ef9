// Subject distance texts and flash bands by flash level and camera type.
#include "camera_control/subject_distance.h"

#include <iterator>

#include "camera_link/camera_models.h"

namespace {

// ---- Distance read-out ---------------------------------------------------------------------

// One flash level's read-out on each camera type, with the band that types 3 and 5 set with it
// (types 1 and 4 set no band here). The texts keep their spaces as the operator has always seen
// them.
struct DistanceRow {
    const char* ptzRev1;   // type 1
    const char* zoomRev2;  // type 3
    int zoomRev2Band;
    const char* ptzRev2;  // type 4
    const char* ptzRev3;  // type 5
    int ptzRev3Band;
};

// Indexed by flash level - 1 (levels 1..32; level 0 has no read-out).
constexpr DistanceRow DISTANCE_ROWS[] = {
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", "Under 3 Inches ", 1},  // level 1
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", " 4 Inches ", 1},       // level 2
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", " 5 Inches ", 1},       // level 3
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", " 6 Inches ", 1},       // level 4
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", " 6.5  Inches ", 1},    // level 5
    {"10 in ", "Under 1.2 Feet ", 1, "Under 1.2 Feet ", " 8 inches ", 1},       // level 6
    {"1.4 Feet", " 1.2 Feet", 1, " 1.5 Feet", " 1 Foot", 1},                    // level 7
    {" 1.5 Feet", " 1.5 Feet", 2, " 1.7 Feet", " 1.2 Feet", 2},                 // level 8
    {"1.6 Feet", " 2.0 Feet", 2, " 1.8 Feet", " 1.3 Feet", 2},                  // level 9
    {"1.8 Feet", " 2.2 Feet", 2, " 2.0 Feet", " 1.5 Feet", 2},                  // level 10
    {"1.85 Feet", " 2.3 Feet", 1, " 2.2 Feet ", " 1.6 Feet", 3},                // level 11
    {"1.9 Feet ", " 2.5 Feet ", 3, " 2.3 Feet ", " 1.8 Feet", 3},               // level 12
    {"2 Feet", " 2.8 Feet", 3, " 2.4 Feet ", " 2 Feet", 3},                     // level 13
    {" 2.4 Feet", " 3.0 Feet", 3, " 2.5 Feet ", " 2.5 Feet", 4},                // level 14
    {" 2.7 Feet ", " 3.2 Feet ", 3, " 2.6 Feet ", " 3 Feet", 4},                // level 15
    {" 2.9 Feet ", " 3.6 Feet ", 4, " 2.7 Feet ", " 3.5 Feet", 4},              // level 16
    {" 3.7 Feet ", " 4 Feet ", 4, " 2.75 Feet ", " 4 Feet", 4},                 // level 17
    {" 3.9 Feet ", " 4.8 Feet ", 4, " 2.8 Feet ", " 5 Feet", 5},                // level 18
    {" 4 Feet ", " 5 Feet ", 5, " 2.9 Feet ", " 5.5 Feet", 5},                  // level 19
    {" 4.2 Feet ", " 5.6 Feet ", 5, " 3 Feet ", " 6 Feet", 5},                  // level 20
    {" 4.8 Feet ", " 6.8 Feet ", 5, " 3.3 Feet ", " 7 Feet", 6},                // level 21
    {" 5.2 Feet ", " 7.8 Feet ", 6, " 3.8 Feet ", " 8 Feet", 6},                // level 22
    {" 6.2 Feet ", " 8.9 Feet ", 6, " 4 Feet ", " 9 Feet", 6},                  // level 23
    {" 7 Feet ", " 10.5 Feet ", 6, " 4.5 Feet ", " 10 Feet", 6},                // level 24
    {" 8 Feet ", " 11 Feet ", 6, " 5 Feet ", " 11 Feet", 7},                    // level 25
    {" 8.5 Feet ", " 12.6 Feet ", 6, " 5.5 Feet ", " 11.5 Feet", 7},            // level 26
    {" 9 Feet ", " 14.8 Feet ", 6, " 6 Feet ", " 12 Feet", 7},                  // level 27
    {" 9.8 Feet ", " 15.5 Feet ", 7, " 6.5 Feet ", " 12.5 Feet", 7},            // level 28
    {" 10.5 Feet", " 16 Feet", 7, " 7 Feet ", " 13 Feet", 8},                   // level 29
    {" 11 Feet", " 16.3 Feet", 7, " 8 Feet", " 14 - 15 Feet", 8},               // level 30
    {" 11.5 Feet", " 16.8 Feet", 8, " 9 Feet ", " 16 - 17 Feet", 8},            // level 31
    {" 12 Feet", " 17 Feet", 8, " 10 Feet ", " 18 -20 Feet ", 8},               // level 32
};
constexpr int DISTANCE_LEVELS = static_cast<int>(std::size(DISTANCE_ROWS));
static_assert(DISTANCE_LEVELS == FLASH_LEVEL_MAX, "one read-out row per flash level above 0");

}  // namespace

void UpdateSubjectDistance(StationContext& context)
{
    StationContext& s = context;
    const int level = s.settings.camera.m_FlashIrisLevel;
    if (level >= 1 && level <= DISTANCE_LEVELS) {
        const DistanceRow& row = DISTANCE_ROWS[level - 1];
        const CameraModel& model = CameraModelOf(s.status.m_CameraType);
        // The read-out's column is the model's own.
        if (model.distanceReadout) {
            switch (model.family) {
            case CameraFamily::PtzRev1:
                s.status.m_SubjectDistance = row.ptzRev1;
                break;
            case CameraFamily::ZoomRev2:
                s.status.m_SubjectDistance = row.zoomRev2;
                break;
            case CameraFamily::PtzRev2:
                s.status.m_SubjectDistance = row.ptzRev2;
                break;
            default:
                s.status.m_SubjectDistance = row.ptzRev3;
                break;
            }
        }
        if (model.distanceSetsBand)
            s.status.m_FlashBand = model.family == CameraFamily::ZoomRev2 ? row.zoomRev2Band : row.ptzRev3Band;
    }
    UpdateMainWindowControls(context);
}

void ComputeFlashBand(const CameraSettings& camera, CameraStatus& status)
{
    const CameraModel& model = CameraModelOf(status.m_CameraType);
    const int level = camera.m_FlashIrisLevel;
    if (!model.startUpBand || level < FLASH_LEVEL_MIN || level > FLASH_LEVEL_MAX)
        return;
    for (int band = 1; band <= FLASH_BANDS; ++band)
        if (level <= model.bandTops[static_cast<size_t>(band - 1)]) {
            status.m_FlashBand = band;
            return;
        }
}
