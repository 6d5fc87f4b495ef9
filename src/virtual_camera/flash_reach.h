// The flash of the virtual camera: how far each flash level reaches on each model, and how
// strongly a fired flash lights a subject at a given distance. The station's "Subject Distance"
// read-out tells the operator, for each model class, the distance a level is meant for; the
// virtual camera's flash is built to match it, so that a flash still at the level made for the
// subject's distance is exposed like a good live picture.
#pragma once

#include "camera_link/camera_models.h"

constexpr int FLASH_REACH_LEVELS = FLASH_LEVEL_MAX + 1;  // flash levels 0..32

// The distance, in feet, at which flash level `level` (clamped to 0..32) exposes a subject as
// well as the live picture does, on the model family of the model code `model` (camera_models.h;
// a code no model lists flashes as "PTZ Rev 3"). Rises with the level.
double FlashReachFeet(int model, int level);

// The flash's light on a subject `subjectFeet` away, relative to a good exposure: the inverse
// square of the distance, (reach / distance)^2, so 1 at the level made for that distance, a
// quarter at the level made for half of it.
double FlashStrength(int model, int level, double subjectFeet);
