#pragma once

// Protocol constants shared by the image, the frame codec and the firmware
// transfer. The frame layout itself is built in link/.

#include <cstdint>

constexpr uint8_t g_SyncByte = 0x93;
constexpr uint8_t FRAME_HEAD = 0xEE;
constexpr uint8_t FRAME_TAIL = 0xAA;
constexpr uint8_t FRAME_WRITE = 0xA1;
constexpr uint8_t FRAME_READ = 0xA2;
constexpr uint8_t REPLY_ACK = 'Q';
constexpr uint8_t REPLY_DATA = 'S';
constexpr uint8_t REPLY_REJECT = 'R';
constexpr uint8_t g_DevAddr = 1;

constexpr uint8_t GROUP_MUSIC = 3;
constexpr uint8_t GROUP_OUTPUT = 4;
constexpr uint8_t GROUP_SYS = 9;

constexpr uint8_t DATA_ID_WHOLE = 0x77;

constexpr int FRAME_HEADER_SIZE = 14;
constexpr int FRAME_OVERHEAD = 16;   // header, XOR and tail around the payload

// Header template: sync x3, start, type, address, slot, group, channel or id,
// data id, 0, 0, length (16-bit LE). Shared; see sharedstate.h.
extern uint8_t g_FrameHeader[FRAME_HEADER_SIZE];
