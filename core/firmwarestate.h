#pragma once

// The firmware update's process-wide state: what the firmware dialog's parse
// leaves for the transfer (the images themselves are g_PanelImage,
// g_DspImage and g_McuImage in globals.h). The dialog sets it up in the UI
// thread before the firmware link starts; from then on only the
// communication thread uses it. Every access holds the SharedStateLock.

#include <cstdint>

// How the transfer cuts the images, which the parser also counts its
// progress steps in: the panel and MCU images open with a start block and
// go on in chunks of 48 bytes; the DSP image has no start block, and each
// of its chunks carries its 4-byte address and the 44 image bytes after it.
constexpr int FW_START_BLOCK_SIZE = 4;
constexpr int FW_CHUNK_SIZE = 48;
constexpr int FW_DSP_ADDRESS_SIZE = 4;
constexpr int FW_DSP_CHUNK_DATA = FW_CHUNK_SIZE - FW_DSP_ADDRESS_SIZE;

extern int g_HasDspImage;      // 1 when the file holds the section
extern int g_HasMcuImage;
extern int g_HasPanelImage;
extern int g_McuChecksum;      // byte values 0..255; the low byte is sent
extern int g_PanelChecksum;
extern int g_UpgradeSteps;     // progress total of the transfer
extern int g_DspUpState;       // step of each image's step machine
extern int g_McuUpState;
extern int g_PanelUpState;
extern int g_DspUpAddr;        // address of the next DSP chunk
extern uint8_t g_UpConnectFirst;   // send the connect burst before anything else
