// The station's version, as the project's build sets it (CMake's project VERSION): the one source
// for --version of the executables, the About entry and the About box.
#pragma once

// "2.005": the version exactly as written in the project.
const char* StationVersion();
