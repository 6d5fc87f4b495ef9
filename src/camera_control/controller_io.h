// The few steps every camera-control routine is built from: write a controller parameter, send a
// controller command, read a reply, wait. Each goes through the camera link it is given. Results
// of the camera calls are not checked (the controller's own replies are what the routines look
// at), and every wait goes through the clock.
#pragma once

class CameraLink;

// Sets PROP_PARAM1 or PROP_PARAM2 (low 16 bits of `value`) before a command.
void SetControllerParameter(CameraLink& link, unsigned parameterId, int value);

// Sends a controller code through PROP_COMMAND.
void SendControllerCommand(CameraLink& link, int code);

// Reads a reply from PROP_PARAM1 or PROP_PARAM2 as a 4-byte get. A failed read gives 0, as the
// link zeroes the buffer of a get that reaches the camera and writes nothing when it does not.
int ReadControllerReply(CameraLink& link, unsigned parameterId);

// A blocking wait on the station's clock, in milliseconds.
void WaitMs(int ms);
