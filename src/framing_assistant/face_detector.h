// The boundary between the framing assistant and the face detector: a grey picture goes in, the
// 68 landmarks of the largest frontal face come out. The detector (dlib's frontal face detector
// and 68-point shape predictor) lives in a module of its own that the assistant loads at run
// time, so a station without dlib or without the landmark model still starts and works; only
// the assistant is then off, with one line saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A grey picture, row 0 at the top, `width` bytes per row.
struct GreyFrame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A point of the picture in pixels: x to the right from the left column, y down from the top
// row; integer values are pixel centres.
struct FacePoint {
    double x = 0.0;
    double y = 0.0;
};

// The 68 landmarks of the iBUG 300-W layout, as dlib's shape predictor places them: 0..16 the
// jaw line (8 the bottom of the chin), 36..41 the eye on the picture's left, 42..47 the other.
constexpr int FACE_LANDMARKS = 68;
constexpr int LANDMARK_CHIN = 8;
constexpr int LANDMARK_LEFT_EYE_FIRST = 36;  // on the picture's left (the subject's right eye)
constexpr int LANDMARK_RIGHT_EYE_FIRST = 42;
constexpr int LANDMARKS_PER_EYE = 6;

struct FaceLandmarks {
    FacePoint points[FACE_LANDMARKS];
};

class FaceDetector {
public:
    virtual ~FaceDetector() = default;
    // Finds the largest frontal face of `frame` and its landmarks; false when there is none.
    // Called from one thread at a time.
    virtual bool FindFace(const GreyFrame& frame, FaceLandmarks* face) = 0;
};

// ---- The detector module -------------------------------------------------------------------

// What the module exports (C linkage), and the version of this interface it must report.
constexpr int FACE_DETECTOR_INTERFACE_VERSION = 1;
constexpr const char* FACE_DETECTOR_VERSION_SYMBOL = "OrbelVistrelFaceDetectorVersion";
constexpr const char* FACE_DETECTOR_CREATE_SYMBOL = "OrbelVistrelCreateFaceDetector";
// int OrbelVistrelFaceDetectorVersion(void);
using FaceDetectorVersionFunction = int (*)();
// FaceDetector* OrbelVistrelCreateFaceDetector(const char* modelPath, char* why, size_t whySize):
// a new detector with the landmark model read from `modelPath`, or null with the reason in `why`.
using FaceDetectorCreateFunction = FaceDetector* (*)(const char* modelPath, char* why, size_t whySize);

// The module's file name, and the landmark model's.
#ifdef _WIN32
constexpr const char* FACE_DETECTOR_MODULE_NAME = "orbel-framing-dlib.dll";
#else
constexpr const char* FACE_DETECTOR_MODULE_NAME = "liborbel-framing-dlib.so";
#endif
constexpr const char* LANDMARK_MODEL_NAME = "shape_predictor_68_face_landmarks.dat";

// Where the station takes the landmark model from: the one Debian's libdlib-data installs
// (/usr/share/dlib); on Windows the one installed beside the station's executable. Empty when
// the executable's place is unknown.
std::string DefaultLandmarkModel();

// Where the station looks for the module: lib/orbel-vistrel/ beside the folder of its own
// executable (PREFIX/lib/orbel-vistrel for PREFIX/bin, the build tree's lib/orbel-vistrel for
// its apps/), found from the executable's real file, so a tree installed under DESTDIR or moved
// whole finds its own; on Windows the executable's own folder. Empty when the executable's place
// is unknown.
std::string DefaultFaceDetectorModule();

// Loads the module at `modulePath` and makes a detector with the model at `modelPath`. Takes
// a second or two (the model is about 100 MB); call it off the user-interface thread. Null with
// one line in *why (for the operator) when the module, the library it needs or the model is
// missing or unusable, when the module is not a whole library (a damaged or cut-short file is
// never handed to the loader), and when either file or a folder on its way could be changed by
// another user (framing_platform.h): such a module is never loaded. The module stays loaded for
// the rest of the process.
std::unique_ptr<FaceDetector> LoadFaceDetector(const std::string& modulePath, const std::string& modelPath,
                                               std::string* why);
