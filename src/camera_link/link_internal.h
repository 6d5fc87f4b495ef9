// Shared by the camera link's own files: the process-wide handle and state, and the register
// primitives of the control channel. Not for use outside src/camera_link.
#pragma once

#include <cstdint>

#include "camera_link/camera_link.h"

extern DeviceHandle g_Device;
extern CameraLinkState g_Link;

// Control-channel primitives (vendor requests through device I/O control). 0 done, 1 failed.
int ChannelReadRegister(unsigned index, uint16_t* value);
int ChannelWriteRegister(unsigned index, uint16_t value);
int ChannelWriteBlock(unsigned index, const void* data, uint32_t length);
int ChannelRawRead(unsigned index, void* buffer, uint32_t length, uint32_t* returned);
int ChannelReadDeviceInfo(DeviceInfoBlock* info);
int ChannelReadStream(void* buffer, uint32_t length, uint32_t* bytesRead);

// Start-up: the property defaults, then the programming sequence (camera_state.cpp).
void StoreModeDefaults();
void ProgramCameraAtOpen();
// Table sends for the stored quality and tone settings; 0 done, 1 the write failed.
int SendQuantTables();
int SendToneTable();

// Stream stop: register 6 := 0 and both frame buffers freed (command_set.cpp; CameraClose in
// link_lifecycle.cpp uses them too).
void StopStreaming();
void FreeFrameBuffers();
