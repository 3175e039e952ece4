#pragma once

// What tests and benchmarks say about a simulated device: frames by short
// names, and a device state that differs from the program's defaults
// everywhere the connect reads, so a read that fills the image is visible.

#include "simdevice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One frame as the tests name it: "W 4:3.31@0" is a write to group 4,
// channel or id 3, data id 31, slot 0; "R" a read.
QString DescribeFrame(const QByteArray &frame);
extern const QString kMeterPoll;   // "R 9:3.0@0"
// The connect's 21 reads that follow an accepted version, in their order.
QStringList ReadAllFrames();

// A varied device state.
SimDeviceState DistinctDeviceState();
// DistinctDeviceState with a value that a device may hold and no screen
// sets: machine preset 2, output 1 has the gain 700.
SimDeviceState WideDeviceState();

// Every value of the output that a screen shows, beyond the range of its
// control, as a misbehaving device may answer them.
void PutOutOfRange(OutputData *o);

// A device state as bytes and back, for a device in another process: the
// program writes it, tests read it. False on bytes that are not one.
QByteArray SimStateToBytes(const SimDeviceState &s);
bool SimStateFromBytes(const QByteArray &bytes, SimDeviceState *s);
