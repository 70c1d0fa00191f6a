#pragma once

#include "engine/SynthVoice.h"

#include <cstddef>
#include <cstdint>

class EngineTables;
struct LayerVoiceParams;

// A voice field a law writes: a plain member, one lane of a smoothed array, or
// a per-note offset. Kept as member pointers so the table below names places.
class VoiceField
{
public:
    constexpr VoiceField() = default;
    static constexpr VoiceField member (float SynthVoice::*m)
    {
        VoiceField f;
        f.scalar = m;
        return f;
    }
    static constexpr VoiceField lane (float (SynthVoice::*a)[4], int index)
    {
        VoiceField f;
        f.lanes = a;
        f.laneIndex = index;
        return f;
    }
    static constexpr VoiceField offset (float SynthVoice::NoteOffsets::*m)
    {
        VoiceField f;
        f.noteOffset = m;
        return f;
    }

    constexpr bool exists() const noexcept { return scalar != nullptr || lanes != nullptr || noteOffset != nullptr; }
    float& in (SynthVoice& v) const noexcept
    {
        if (scalar != nullptr)
            return v.*scalar;
        if (lanes != nullptr)
            return (v.*lanes)[laneIndex];
        return v.noteOffsets.*noteOffset;
    }

    // A field lies at the same distance from every voice's start: found once
    // in one voice, a walk over all of them skips the choice of kind per voice.
    struct Place
    {
        std::ptrdiff_t distance = 0;
        float& in (SynthVoice& v) const noexcept { return *reinterpret_cast<float*> (reinterpret_cast<char*> (&v) + distance); }
    };
    // Only for a field that exists.
    Place placeIn (SynthVoice& v) const noexcept { return { reinterpret_cast<char*> (&in (v)) - reinterpret_cast<char*> (&v) }; }

private:
    float SynthVoice::*scalar = nullptr;
    float (SynthVoice::*lanes)[4] = nullptr;
    int laneIndex = 0;
    float SynthVoice::NoteOffsets::*noteOffset = nullptr;
};

// One row per voice parameter of a layer: how the plain value 0..1 is
// converted and stored, how a per-note offset is scaled, and how a voice's
// effective value follows from both. The layer's setter, note-modulation and
// refresh paths all read the same row, so a law is written in one place.
struct VoiceParameterLaw
{
    // How the voice's effective value follows from plain value x and offset m:
    // min(x + m, ceiling) x factor, or an envelope-time table look-up.
    enum class Effective
    {
        none,
        level,
        attackTime,
        decayTime
    };

    int32_t id;
    float LayerVoiceParams::*record; // the converted plain value; nullptr: not stored
    float (*plain) (float x); // plain value -> record
    VoiceField noteOffset; // the voice's per-note offset
    float offsetScale; // per-note value -> offset
    float neutralOffset; // offset with no modulation
    Effective effective;
    float factor; // level factor of Effective::level
    VoiceField effectiveValue; // where the effective value lands
    VoiceField jump; // the smoothed copy the apply-to-voices flag makes jump
    float (*afterRefresh) (float x); // a refresh's own effective law, or nullptr for the row's law

    // The row of a layer parameter, or nullptr when it is not a voice parameter.
    static const VoiceParameterLaw* find (int32_t id) noexcept;
    // Whether a note's velocity or key sets the parameter as the note starts:
    // the voice keeps an offset of it per note.
    static bool takesNoteOffset (int32_t id) noexcept;

    // The effective value for plain value x (from the record) and offset m.
    float effectiveFor (float x, float m, float ceiling, const EngineTables& tables) const noexcept;
};
