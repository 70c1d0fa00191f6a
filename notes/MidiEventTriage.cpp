#include "notes/MidiEventTriage.h"

namespace
{
constexpr int keptControllers[] = { 64, 120, 121, 123 };
} // namespace

int MidiEventTriage::slotOf (const std::uint8_t* data, int numBytes) noexcept
{
    if (numBytes != 3)
        return -1;
    const int kind = data[0] & 0xf0, channel = data[0] & 0x0f;
    if (kind == 0x80 || kind == 0x90)
        return channel * 128 + (data[1] & 0x7f);
    if (kind == 0xb0)
        for (int c = 0; c < 4; ++c)
            if (data[1] == keptControllers[c])
                return numKeySlots + channel * 4 + c;
    return -1;
}

bool MidiEventTriage::endsSound (const std::uint8_t* data, int numBytes) noexcept
{
    const int slot = slotOf (data, numBytes);
    return slot >= numKeySlots || (slot >= 0 && ! isNoteOn (data, numBytes));
}
