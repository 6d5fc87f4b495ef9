// What the framing assistant needs of the operating system besides loading the detector module
// (face_detector.h): a lower priority for its worker thread, and the check that the module and
// the landmark model come from places no other user can change. Each system has its own .cpp
// (framing_platform_linux.cpp, framing_platform_windows.cpp; framing_platform_none.cpp elsewhere),
// chosen in CMake.
#pragma once

#include <memory>
#include <string>

#include "framing_assistant/face_detector.h"

// What every system's loader does with the module's two entry points (null when the module lacks
// one): checks the interface's version and makes the detector with the model at `modelPath`.
// Null with the reason in *why when either fails.
std::unique_ptr<FaceDetector> DetectorFromEntryPoints(FaceDetectorVersionFunction version,
                                                      FaceDetectorCreateFunction create, const std::string& modulePath,
                                                      const std::string& modelPath, std::string* why);

// Lowers the calling thread's priority below the user-interface thread's, so that on a busy
// machine the preview gets the processor first.
void LowerThisThreadsPriority();

// ---- Trusted places (Linux) ------------------------------------------------------------------
// The detector module is code that runs inside the station, and the landmark model is data that
// code parses; both are taken only from places no other user can change. The file and every
// folder on its way, from the root down, belong to root or to the station's own (effective)
// user, and none of them may be written by its group or by everyone. The one excuse: a folder
// on the way that everyone may write but that has the sticky bit (as /tmp), where only an
// entry's owner may rename or remove it. The file's own folder gets no such excuse: anyone could
// add a file of the right name there.

// One step of a path as stat() reports it (st_uid and st_mode: type and permission bits).
struct PathStepFacts {
    unsigned owner = 0;
    unsigned mode = 0;
};

enum class PathStep {
    File,            // the module or model itself
    FilesFolder,     // the folder that holds it
    FolderOnTheWay,  // any folder above that, up to the root
};

enum class PathDistrust {
    None,
    ForeignOwner,  // belongs to a user other than root and the station's own
    Writable,      // its group or everyone may write it
    WrongType,     // not a regular file (File), not a folder (the others)
};

// Whether a process of effective user `self` may trust this step.
PathDistrust DistrustOfStep(const PathStepFacts& facts, PathStep step, unsigned self);

// What the operator reads for a distrust: "belongs to another user (uid 1001)", ...
std::string PathDistrustText(PathDistrust distrust, const PathStepFacts& facts);

enum class PathCheck {
    Trusted,
    Missing,  // the path or a folder on its way does not exist
    Refused,  // a step is not to be trusted, or the path is not absolute
};

// Resolves the absolute `path` (symbolic links followed) and checks the file and each folder on
// its way, from the root down, for a process of effective user `self`. Trusted: the resolved
// path is in *resolved. Refused: *why names the first untrusted step and why ("/srv/x can be
// written by its group or by everyone").
PathCheck CheckTrustedFile(const std::string& path, unsigned self, std::string* resolved, std::string* why);
