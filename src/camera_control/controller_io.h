// The few steps every camera-control routine is built from: write a controller parameter, send a
// controller command, read a reply, wait. Results of the camera calls are not checked (the
// controller's own replies are what the routines look at), and every wait goes through the clock.
#pragma once

// Sets PROP_PARAM1 or PROP_PARAM2 (low 16 bits of `value`) before a command.
void SetControllerParameter(unsigned parameterId, int value);

// Sends a controller code through PROP_COMMAND.
void SendControllerCommand(int code);

// Reads a reply from PROP_PARAM1 or PROP_PARAM2 as a 4-byte get. A failed read gives 0, as the
// link zeroes the buffer of a get that reaches the camera and writes nothing when it does not.
int ReadControllerReply(unsigned parameterId);

// A blocking wait on the station's clock, in milliseconds.
void WaitMs(int ms);
