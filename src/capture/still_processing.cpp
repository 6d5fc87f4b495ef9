// Flash field, sharpening, crop, pixel copy and correction of the still.
#include "capture/still_processing.h"

#include <new>

#include "platform/imaging/imaging_filters.h"
#include "platform/imaging/imaging_kernel.h"
#include "station/station_constants.h"

namespace {

// The two sample pixels that decide which field of a flash frame survives.
constexpr int FIELD_SAMPLE_ROW = 100;
constexpr int FIELD_SAMPLE_COLUMN = 320;
// Rows of one field that are kept: rows 1, 3, ..., 477 or 2, 4, ..., 476 (row 0 stays).
constexpr int FIELD_ROWS = 239;

// An unweighted sum of the three channels, used only to compare the brightness of two pixels.
int ColourSum(ColourValue v)
{
    return ColourRed(v) + ColourGreen(v) + ColourBlue(v);
}

// Tests the size alone. A crop centred in the frame lies inside it whenever its size does.
bool CropFitsFrame(const StillContext& s)
{
    return s.capture.m_CropWidth >= 1 && s.capture.m_CropWidth <= FRAME_WIDTH && s.capture.m_CropHeight >= 1 && s.capture.m_CropHeight <= FRAME_HEIGHT;
}

}  // namespace

// Returns a reference to the setting itself, so a caller can change the offset in use through it
// as well as read it.
int8_t& RedCorrection(const StillContext& s)
{
    return s.capture.m_FlashCapture == 1 ? s.capture.m_RedFlashCorrection : s.capture.m_RedLiveCorrection;
}

int8_t& BlueCorrection(const StillContext& s)
{
    return s.capture.m_FlashCapture == 1 ? s.capture.m_BlueFlashCorrection : s.capture.m_BlueLiveCorrection;
}

// The two branches differ in order: flash selects the field, crops and then sharpens, while a
// whole frame is cropped and sharpened in one call. Both leave a crop-sized still, from which the
// pixel copy is taken last, so that the copy holds sharpened but uncorrected colours.
int ProcessStill(const StillContext& s)
{
    int result = IMAGE_INVALID;
    if (s.window.m_pCaptureBits == nullptr) {
        result = IMAGE_INVALID;
    } else if (s.capture.m_FlashCapture == 1 && s.status.m_CameraHasFlash != 0) {
        // Only a flash lights one field of the frame; the field is stretched over the whole frame
        // before the crop, and the crop is sharpened.
        result = ImageCreateFromDib(&s.still.m_StillBitmap, s.window.m_CaptureBitmapInfo, s.window.m_pCaptureBits, FRAME_BYTES);
        // SelectFlashField ends with the crop, so the sharpening below sees only the cropped
        // pixels.
        if (result == IMAGE_SUCCESS)
            result = SelectFlashField(s);
        if (result == IMAGE_SUCCESS)
            SharpenStill(s);
    } else {
        // A whole frame: the crop is read straight from the capture bitmap and sharpened with the
        // frame's pixels around it, the same as sharpening the frame and then cropping it.
        const BitmapInfoHeader& h = s.window.m_CaptureBitmapInfo;
        // A DIB's height is positive when its rows are stored bottom-up and negative when
        // top-down; both orders are accepted. With any other size, result keeps its initial
        // IMAGE_INVALID and the failure path below runs.
        const bool frameSize = h.width == FRAME_WIDTH && (h.height == FRAME_HEIGHT || h.height == -FRAME_HEIGHT);
        if (CropFitsFrame(s) && frameSize)
            result = ImageCreateSharpenedFromDib(&s.still.m_StillBitmap, h, s.window.m_pCaptureBits, FRAME_BYTES,
                                                 s.capture.CropLeft(), s.capture.CropTop(), s.capture.m_CropWidth,
                                                 s.capture.m_CropHeight, SharpenStrength(s.camera.m_Sharpness));
    }
    if (result == IMAGE_SUCCESS)
        result = CopyStillPixels(s);
    // Still and copy are released together, so a failed capture leaves no earlier copy behind. A
    // failure code that is not negative is turned into IMAGE_INVALID.
    if (result != IMAGE_SUCCESS) {
        FreeStill(s);
        ReleaseStillPixels(s);
        return result < 0 ? result : IMAGE_INVALID;
    }
    return IMAGE_SUCCESS;
}

int SelectFlashField(const StillContext& s)
{
    ImageBitmap& still = s.still.m_StillBitmap;
    // The row buffer and the fixed row numbers below hold only for a full 640 x 480 frame, so this
    // must run before any crop.
    if (!ImageIsAllocated(still) || still.width != FRAME_WIDTH || still.height != FRAME_HEIGHT)
        return IMAGE_INVALID;
    uint8_t row[FRAME_WIDTH * 3];
    const int evenSum = ColourSum(ImageGetPixel(still, FIELD_SAMPLE_ROW, FIELD_SAMPLE_COLUMN));
    const int oddSum = ColourSum(ImageGetPixel(still, FIELD_SAMPLE_ROW + 1, FIELD_SAMPLE_COLUMN));
    // The odd field is brighter: rows 1, 3, ..., 477 move up to rows 0..238. Working in place is
    // possible because source row 2k + 1 is always below target row k, so no row is overwritten
    // before it has been read.
    if (evenSum < oddSum) {
        for (int k = 0; k < FIELD_ROWS; ++k) {
            ImageGetRow(still, row, 2 * k + 1, sizeof row);
            ImagePutRow(&still, row, k, sizeof row);
        }
    } else {
        // The even field wins, also on equal sums. Row 0 is already in place, so the loop starts
        // at 1 and ends by moving row 476 to row 238.
        for (int k = 1; k < FIELD_ROWS; ++k) {
            ImageGetRow(still, row, 2 * k, sizeof row);
            ImagePutRow(&still, row, k, sizeof row);
        }
    }
    // The rows from 239 down still hold the mixed fields, so they are cut off before the 239 kept
    // rows are stretched to 480.
    int result = ImageTrim(&still, 0, 0, FRAME_WIDTH, FIELD_ROWS);
    if (result == IMAGE_SUCCESS)
        result = ImageResize(&still, FRAME_WIDTH, FRAME_HEIGHT, RESIZE_BILINEAR);
    if (result == IMAGE_SUCCESS)
        result = CropStill(s);
    return result;
}

int SharpenStrength(int sharpness)
{
    switch (sharpness) {
    case 0:
        return 200;
    case 1:
        return 250;
    case 2:
        return 600;
    case 3:
        return 900;
    default:
        return 0;
    }
}

void SharpenStill(const StillContext& s)
{
    // An unknown level gives strength 0, which skips the filter altogether.
    const int strength = SharpenStrength(s.camera.m_Sharpness);
    if (strength > 0)
        ImageSharpen(&s.still.m_StillBitmap, strength);  // a failure leaves the still unsharpened
}

int CropStill(const StillContext& s)
{
    const ImageBitmap& still = s.still.m_StillBitmap;
    if (!CropFitsFrame(s) || !ImageIsAllocated(still) || still.width != FRAME_WIDTH || still.height != FRAME_HEIGHT)
        return IMAGE_INVALID;
    const CropRect crop = s.capture.Crop();
    return ImageTrim(&s.still.m_StillBitmap, crop.left, crop.top, crop.width, crop.height);
}

int CopyStillPixels(const StillContext& s)
{
    // The old copy goes first, so an early return below leaves a null pointer and not the pixels
    // of an earlier still.
    ReleaseStillPixels(s);
    const ImageBitmap& still = s.still.m_StillBitmap;
    if (!ImageIsAllocated(still))
        return IMAGE_INVALID;
    const int width = still.width;
    const int height = still.height;
    uint32_t* copy = new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)];
    if (copy == nullptr)
        return IMAGE_NO_MEMORY;
    // The copy is packed without row padding: with a width of 480, row 2 starts at element 960.
    // ApplyStillCorrection indexes it the same way.
    for (int i = 0; i < height; ++i)
        ImageRowToColours(ImageRow(still, i), width, copy + static_cast<size_t>(i) * static_cast<size_t>(width));
    s.still.m_pStillPixels = copy;
    return IMAGE_SUCCESS;
}

// Each call starts from the uncorrected copy and not from the corrected still, so offsets do not
// add up: red +10 followed by red +5 shows +5, and nothing is lost to earlier clamping.
void ApplyStillCorrection(const StillContext& s)
{
    ImageBitmap& still = s.still.m_StillBitmap;
    if (!ImageIsAllocated(still) || s.still.m_pStillPixels == nullptr)
        return;
    const int red = RedCorrection(s);
    const int blue = BlueCorrection(s);
    const int width = still.width;
    for (int i = 0; i < still.height; ++i)
        ImageColoursToRow(s.still.m_pStillPixels + static_cast<size_t>(i) * static_cast<size_t>(width), width, red, blue,
                          ImageRow(still, i));
}

void ReleaseStillPixels(const StillContext& s)
{
    delete[] s.still.m_pStillPixels;
    // Clearing the pointer makes a second release harmless and tells ApplyStillCorrection that
    // there is no copy.
    s.still.m_pStillPixels = nullptr;
}

// Leaves m_pStillPixels alone; the copy has its own release in ReleaseStillPixels.
void FreeStill(const StillContext& s)
{
    if ((s.still.m_StillBitmap.flags & IMAGE_ALLOCATED) != 0)
        ImageFree(&s.still.m_StillBitmap);
}
