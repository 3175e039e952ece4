#pragma once

// Building protocol frames from the header template and the device image.
//
// A frame: sync x3, 0xEE, the 10 header bytes and the 16-bit length n that
// g_FrameHeader holds, n payload bytes, the XOR of frame bytes 4 .. 13+n and
// the tail 0xAA. The payload is copied from the image when the frame is
// built, never when it is sent.
//
// g_FrameHeader and every build are shared by both threads: each function
// here takes the SharedStateLock itself; a caller that sets the header and
// then builds must hold the lock across both (the lock is recursive).

#include "protocol.h"

#include <QByteArray>
#include <cstdint>

constexpr int FRAME_REPORT_SIZE = 65;   // report id 0 and 64 data bytes
constexpr int FRAME_REPORT_DATA = 64;
constexpr int FRAME_MAX_SIZE = 416;     // the largest frame the send state holds
constexpr int FRAME_MAX_PAYLOAD = FRAME_MAX_SIZE - FRAME_OVERHEAD;
constexpr int FRAME_READ_LENGTH = 8;

// The payload length of a write frame: whole selects the record for groups
// 3 and 4; a name write (group 9, id 0) carries 16 bytes.
int FramePayloadLength(uint8_t group, uint8_t id, bool whole);

// Fills g_FrameHeader's bytes 4-13 (sync and start bytes are set again too,
// so the template is complete whatever ran before).
void SetFrameHeader(uint8_t type, uint8_t slot, uint8_t group, uint8_t id, uint8_t dataId, uint16_t length);

// One frame from g_FrameHeader: a write's payload comes from the image as the
// header's group, slot, id and data id select; a read's payload is zero.
// Returns an empty array when the header's length exceeds FRAME_MAX_PAYLOAD.
QByteArray BuildFrame();

// The same with the payload given (the firmware commands): its first n bytes,
// zero-padded when it is shorter than the header's length n.
QByteArray BuildFrame(const QByteArray &payload);

// Header and build in one step.
QByteArray BuildWriteFrame(uint8_t group, uint8_t id, uint8_t dataId, uint8_t slot, bool whole);
QByteArray BuildReadFrame(uint8_t group, uint8_t id, uint8_t dataId, uint8_t slot);

// XOR of bytes [from, to] of data; to is inclusive.
uint8_t FrameXor(const uint8_t *data, int from, int to);
