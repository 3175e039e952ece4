#pragma once

// The preset menu's and the machine-preset dialogs' one way into the device
// image. The communication thread rewrites the image while a dialog reads
// it, so dialog code never names the shared records: it reads copies and
// writes through the operations below, each of which holds the
// SharedStateLock for exactly its own step. Slot numbers are 1..6; any
// other slot reads as empty and writes nothing.

#include <QString>
#include <cstdint>

namespace PresetEdit {

// Bytes the device keeps of a name, plus its NUL.
constexpr int kNameBufSize = 14;

bool ValidSlot(int slot);

// The slot's 16 name bytes decoded (GBK); empty for an empty slot.
QString SlotName(int slot);
bool SlotEmpty(int slot);
// The number of the current machine preset (0 none) as the image holds it;
// a device value, only ever compared.
int CurPreset();

// Recall: the slot's 16 name bytes become the current settings' name.
void CopySlotNameToCurrent(int slot);

// Store: name (a NUL-padded GBK buffer) followed by two zero bytes becomes
// the name of the current settings and of the slot, the slot becomes the
// current machine preset, and the slot's eight output records become those
// the device is believed to hold (the shadow), not the edited ones.
void StoreSlot(int slot, const uint8_t (&name)[kNameBufSize]);

// Delete: the slot's 16 name bytes become zero. True when the slot was the
// current machine preset.
bool ClearSlotName(int slot);

// The first 14 bytes of the current settings' name := text in GBK,
// NUL-padded; bytes 14 and 15 stay. False (nothing written) when the GBK
// form needs 14 bytes or more.
bool SetCurrentName(const QString &text);

// text cut at a whole character so that its GBK form has at most maxBytes.
QString FitGBK(const QString &text, int maxBytes);

} // namespace PresetEdit
