#include "processor/HeldNotes.h"

void HeldNotes::add (int layer, int key, float velocity, bool isOn) noexcept
{
    if (layer < 0 || layer >= numLayers || key < 0 || key >= numKeys)
        return;
    auto& state = late[(size_t) layer][(size_t) key];
    if (state == Late::none)
    {
        // The same note for the next listening layer joins the one just kept.
        if (count > 0)
            if (auto& last = notes[count - 1];
                last.key == key && last.isOn == isOn && last.velocity == velocity && (last.layers >> layer) == 0)
            {
                last.layers = (std::uint8_t) (last.layers | (1u << layer));
                return;
            }
        if (count < capacity)
        {
            notes[count++] = { (std::uint8_t) key, (std::uint8_t) (1u << layer), isOn, velocity };
            return;
        }
        ++numLate;
    }
    // Once a key has notes past the store, its later ones follow them there.
    state = isOn ? Late::on : Late::off;
    lateVelocity[(size_t) layer][(size_t) key] = velocity;
}

void HeldNotes::clear() noexcept
{
    count = 0;
    if (numLate == 0)
        return;
    for (auto& layer : late)
        layer.fill (Late::none);
    numLate = 0;
}
