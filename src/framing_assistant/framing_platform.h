// What the framing assistant needs of the operating system besides loading the detector module
// (face_detector.h): a lower priority for its worker thread. Each system has its own .cpp
// (framing_platform_linux.cpp; framing_platform_none.cpp elsewhere), chosen in CMake.
#pragma once

// Lowers the calling thread's priority below the user-interface thread's, so that on a busy
// machine the preview gets the processor first.
void LowerThisThreadsPriority();
