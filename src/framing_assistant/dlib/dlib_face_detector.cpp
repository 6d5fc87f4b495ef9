// The face detector module: dlib's frontal face detector (HOG features, sliding window) finds the
// face on a half-size copy of the picture, and dlib's 68-point shape predictor places the
// landmarks on the full picture. Built as a module of its own that the framing assistant loads
// at run time (face_detector.h), so the station itself does not depend on dlib.
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <cstdio>
#include <exception>
#include <string>
#include <sys/stat.h>

#include "framing_assistant/face_detector.h"

// The module's two entry points are all it exports.
#ifdef _WIN32
#define FACE_DETECTOR_EXPORT extern "C" __declspec(dllexport)
#else
#define FACE_DETECTOR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Where a missing model comes from.
#ifdef _WIN32
constexpr const char* MODEL_SOURCE = "installed with the station";
#else
constexpr const char* MODEL_SOURCE = "Debian package libdlib-data";
#endif

// The detector looks at the picture at half size: on a 640 x 480 frame that is about six times
// faster than at full size (10 against 60 ms measured) and finds the same faces, since even at
// the widest zoom a face at badge distance spans some 150 pixels of the frame, 75 at half size,
// which the detector's 80-pixel window still finds. The landmarks and the pupils are then placed
// on the full picture.
constexpr int DETECT_SCALE = 2;

class DlibFaceDetector : public FaceDetector {
public:
    explicit DlibFaceDetector(dlib::shape_predictor&& predictor)
        : m_Detector(dlib::get_frontal_face_detector()), m_Predictor(std::move(predictor))
    {
    }

    bool FindFace(const GreyFrame& frame, FaceLandmarks* face) override
    {
        if (frame.pixels == nullptr || frame.width < DETECT_SCALE || frame.height < DETECT_SCALE)
            return false;
        // No exception may cross the module's edge (dlib throws when memory runs out).
        try {
            return Find(frame, face);
        } catch (...) {
            return false;
        }
    }

private:
    bool Find(const GreyFrame& frame, FaceLandmarks* face)
    {
        CopyFrame(frame);
        const std::vector<dlib::rectangle> found = m_Detector(m_Half);
        if (found.empty())
            return false;
        const dlib::rectangle* largest = &found[0];
        for (const dlib::rectangle& r : found)
            if (r.area() > largest->area())
                largest = &r;
        const dlib::rectangle box(largest->left() * DETECT_SCALE, largest->top() * DETECT_SCALE,
                                  largest->right() * DETECT_SCALE + DETECT_SCALE - 1,
                                  largest->bottom() * DETECT_SCALE + DETECT_SCALE - 1);
        const dlib::full_object_detection shape = m_Predictor(m_Full, box);
        if (shape.num_parts() != FACE_LANDMARKS)
            return false;
        for (int i = 0; i < FACE_LANDMARKS; ++i)
            face->points[i] = {static_cast<double>(shape.part(i).x()), static_cast<double>(shape.part(i).y())};
        return true;
    }

    // The full picture and its half-size copy (each output pixel the mean of 2 x 2), into
    // buffers that keep their size from frame to frame.
    void CopyFrame(const GreyFrame& frame)
    {
        if (m_Full.nc() != frame.width || m_Full.nr() != frame.height) {
            m_Full.set_size(frame.height, frame.width);
            m_Half.set_size(frame.height / DETECT_SCALE, frame.width / DETECT_SCALE);
        }
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* row = frame.pixels + static_cast<size_t>(y) * frame.width;
            std::copy(row, row + frame.width, &m_Full[y][0]);
        }
        for (long y = 0; y < m_Half.nr(); ++y) {
            const uint8_t* a = frame.pixels + static_cast<size_t>(2 * y) * frame.width;
            const uint8_t* b = a + frame.width;
            for (long x = 0; x < m_Half.nc(); ++x)
                m_Half[y][x] = static_cast<unsigned char>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
        }
    }

    dlib::frontal_face_detector m_Detector;
    dlib::shape_predictor m_Predictor;
    dlib::array2d<unsigned char> m_Full;
    dlib::array2d<unsigned char> m_Half;
};

void Say(char* why, size_t whySize, const std::string& text)
{
    if (why != nullptr && whySize > 0)
        std::snprintf(why, whySize, "%s", text.c_str());
}

}  // namespace

FACE_DETECTOR_EXPORT int OrbelVistrelFaceDetectorVersion()
{
    return FACE_DETECTOR_INTERFACE_VERSION;
}

FACE_DETECTOR_EXPORT FaceDetector* OrbelVistrelCreateFaceDetector(const char* modelPath, char* why, size_t whySize)
{
    const std::string path = modelPath != nullptr ? modelPath : "";
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        Say(why, whySize, "the face landmark model " + path + " is missing (" + MODEL_SOURCE + ")");
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        Say(why, whySize, "the face landmark model " + path + " is not a file");
        return nullptr;
    }
    // dlib reports a damaged or foreign file by throwing; nothing may cross the module's edge.
    try {
        dlib::shape_predictor predictor;
        dlib::deserialize(path) >> predictor;
        if (predictor.num_parts() != FACE_LANDMARKS) {
            Say(why, whySize, "the face landmark model " + path + " does not place 68 landmarks");
            return nullptr;
        }
        return new DlibFaceDetector(std::move(predictor));
    } catch (const std::exception& e) {
        std::string what = e.what();
        // dlib's messages run over several lines; the operator gets one.
        for (char& c : what)
            if (c == '\n' || c == '\r')
                c = ' ';
        while (!what.empty() && what.back() == ' ')
            what.pop_back();
        Say(why, whySize, "the face landmark model " + path + " cannot be read (" + what + ")");
    } catch (...) {
        Say(why, whySize, "the face landmark model " + path + " cannot be read");
    }
    return nullptr;
}
