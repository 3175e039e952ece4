/*
 * Implements the slot operations on the shared preset records. Each takes SharedStateLock only
 * while it touches g_MCUPreset, g_CurGroup, g_SysData or g_DevGroup; reads copy bytes out under
 * the lock and decode them after it. An invalid slot number returns empty, true or false before
 * any lock is taken. A zero first name byte marks an empty slot.
 */
#include "presetedit.h"

#include "conversions.h"
#include "deviceimage.h"
#include "sharedstate.h"

#include <cstring>

namespace PresetEdit {

bool ValidSlot(int slot)
{
    return slot >= 1 && slot <= MCU_PRESET_COUNT;
}

QString SlotName(int slot)
{
    if (!ValidSlot(slot))
        return QString();
    uint8_t name[NAME_SIZE];
    {
        SharedStateLock lock;
        std::memcpy(name, g_MCUPreset[slot - 1].group_name, NAME_SIZE);
    }
    // Decoding runs on the local copy, after the lock is released.
    return name[0] == 0 ? QString() : BufToQString(name, NAME_SIZE);
}

bool SlotEmpty(int slot)
{
    if (!ValidSlot(slot))
        return true;
    SharedStateLock lock;
    return g_MCUPreset[slot - 1].group_name[0] == 0;
}

int CurPreset()
{
    SharedStateLock lock;
    return g_SysData.cur_preset;
}

void CopySlotNameToCurrent(int slot)
{
    if (!ValidSlot(slot))
        return;
    SharedStateLock lock;
    std::memcpy(g_CurGroup.group_name, g_MCUPreset[slot - 1].group_name, NAME_SIZE);
}

void StoreSlot(int slot, const uint8_t (&name)[kNameBufSize])
{
    if (!ValidSlot(slot))
        return;
    // The 14 given bytes go into a zeroed 16-byte buffer, so the last two name bytes are always
    // written as zero.
    uint8_t full[NAME_SIZE] = {};
    std::memcpy(full, name, kNameBufSize);
    SharedStateLock lock;
    MachinePreset &preset = g_MCUPreset[slot - 1];
    std::memcpy(g_CurGroup.group_name, full, NAME_SIZE);
    std::memcpy(preset.group_name, full, NAME_SIZE);
    g_SysData.cur_preset = uint8_t(slot);
    std::memcpy(preset.output, g_DevGroup.output, sizeof preset.output);
}

bool ClearSlotName(int slot)
{
    if (!ValidSlot(slot))
        return false;
    SharedStateLock lock;
    std::memset(g_MCUPreset[slot - 1].group_name, 0, NAME_SIZE);
    // The current preset is left as it is; the caller learns only that it pointed at this slot.
    return g_SysData.cur_preset == slot;
}

bool SetCurrentName(const QString &text)
{
    uint8_t name[kNameBufSize];
    // When the text does not fit, the function returns before the lock is taken and the current
    // name keeps all its bytes.
    if (!QStringToGBKBuf(name, kNameBufSize, text))
        return false;
    SharedStateLock lock;
    std::memcpy(g_CurGroup.group_name, name, kNameBufSize);
    return true;
}

QString FitGBK(const QString &text, int maxBytes)
{
    // Whole characters only: a cut inside a two-byte character would leave
    // a replacement character in the name. GBK has no shift states, so the
    // bytes of a text are the sum of its characters' bytes.
    int bytes = 0;
    int i = 0;
    while (i < text.size()) {
        // A surrogate pair is two QChars but one character, so it is measured and kept or dropped
        // whole.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        // Example with maxBytes 5 and the text "ab" followed by two Chinese characters of 2 GBK
        // bytes each: the running total goes 1, 2, 4, then 6, which is over 5, so the loop stops
        // at i = 3 and the result is the first three characters.
        bytes += QStringToGBK(text.mid(i, len)).size();
        if (bytes > maxBytes)
            break;
        i += len;
    }
    return text.left(i);
}

} // namespace PresetEdit
