// Placeholder until the iris and flash handlers are built.
#include "camera_control/iris_flash.h"

void ProgramFlashColor(StationContext&) {}
void TakeIrisManual(StationContext&) {}
