#pragma once

// The screens' one way into the device image.
//
// The communication thread rewrites the image while a screen reads it, so
// panel code never names g_CurGroup, g_SysData or the other shared records:
// it reads copies and writes through the operations below, each of which
// holds the SharedStateLock (sharedstate.h) for exactly its own step.
// The rules that belong to an edit live here too: the fan-out to the outputs
// of one EQ link group and the un-mute that follows a channel edit.
// A test scans the panel sources for direct use of the shared records.

#include "deviceimage.h"
#include "sharedstate.h"

#include <QString>

#include <functional>
#include <utility>

namespace ImageEdit {

// Several fields at once, consistent with each other: f(const GroupData &cur,
// const SysData &sys) runs with the lock held and must not block.
template <class F>
auto Read(F &&f)
{
    SharedStateLock lock;
    return std::forward<F>(f)(static_cast<const GroupData &>(g_CurGroup),
                              static_cast<const SysData &>(g_SysData));
}

// A write that no named operation covers: f(GroupData &cur, SysData &sys)
// runs with the lock held and must not block.
template <class F>
void Write(F &&f)
{
    SharedStateLock lock;
    std::forward<F>(f)(g_CurGroup, g_SysData);
}

// Copies taken under the lock.
OutputData Output(int ch);
SysData System();

// The outputs that take an edit of ch: ch itself and every other output of
// its EQ link group, ch first. Empty for a channel outside 0..7.
QVector<int> LinkedOutputs(int ch);

// Applies edit to output ch and to the rest of its EQ link group; with
// unmute, each of them is switched on (mute := 1) as well.
void EditLinkedOutputs(int ch, const std::function<void(OutputData &)> &edit, bool unmute = false);
// Applies edit to output ch alone.
void EditOutput(int ch, const std::function<void(OutputData &)> &edit);

// Input source (system id 2, byte 0).
uint8_t Source();
void SetSource(uint8_t code);

// Byte of system id 2 that keeps the master volume of an input source, or
// -1 for a source that has none (1 -> 3, 2 -> 4, 3 -> 5, 5 -> 7).
int MasterVolumeByte(int source);
// The volume of the current source; 0 for a source without one.
int MasterVolume();
// Stores value for the current source (when it has a volume byte) and
// switches the sound on. Returns false, changing nothing, when value equals
// the current source's volume.
bool SetMasterVolume(int value);
bool SoundOn();
void SetSoundOn(bool on);

// The device's own values from the last meter answer: source (entry 0),
// master volumes (entries 2..7 into bytes 2..7) and sound-on (entry 14).
struct LampSync {
    bool sourceChanged = false;
    bool volumeChanged = false;
};
LampSync SyncFromLamp();

// The current group's name, as the device keeps it.
QString CurrentName();

// The image was replaced as a whole (read-all, preset file, machine preset):
// the bypass backup of the previous setting no longer applies.
void ImageReplaced();

// Some band gain of output ch is not 0 dB.
bool OutputEQNotFlat(int ch);
// eq_mode of output ch (0 parametric, 1 graphic).
int EQMode(int ch);
void SetEQMode(int ch, int mode);
// The other outputs of ch's EQ link group take the 31 band gains of ch.
void CopyBandGainsToLinked(int ch);

// ---- Output strips, speaker types, left/right link, mixer -----------------

// The stored speaker-type byte of output ch (any value the device sent);
// -1 for a channel outside 0..7.
int SpeakerType(int ch);

// A speaker-type choice on output ch: the type, the crossover and mixer
// defaults of that type and phase_type 20, in one step, so a scan sees the
// choice whole. Only ch is written, whatever its EQ link group.
void ApplySpeakerType(int ch, int type);

// The speaker-type reset: every type 0 (toDefaults false) or the default
// set, then each output's mixer and crossover defaults, in one step.
void ResetSpeakerMap(bool toDefaults);

// For each left/right pair that FindLRPairs marked in use: the target joins
// the source's EQ link group and takes the source's bands, mute, phase, gain
// and crossover. direction 0 copies left to right, 1 right to left.
// True when at least one pair was copied.
bool CopyLRPairs(int direction);

// Mixer level slot of output ch; 0 for a channel or slot out of range.
int MixLevel(int ch, int slot);
// Stores level in mixer slot of output ch alone (mixer edits never follow a
// link). False, changing nothing, when it equals the stored level.
bool SetMixLevel(int ch, int slot, int level);

// ---- Time alignment -------------------------------------------------------

// Moves every other output of ch's delay link group (1..6) by change, each
// held to 0..960 (a bound reached is kept; the offset to ch is not
// remembered). Group 0 moves nobody. Returns the outputs moved.
QVector<int> ShiftDelayGroup(int ch, int change);

} // namespace ImageEdit
