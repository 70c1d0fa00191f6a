#pragma once

// Measures of rendered sound as a listener judges it: loudness through the
// ear's weighting, the colour of the spectrum and the pitch of its strongest line.
#include <vector>

namespace soundmeasures
{
// What loudness reads when no block passes the absolute gate.
constexpr double silentLufs = -120.0;

// Integrated loudness in LUFS of a stereo signal (ITU-R BS.1770): K-weighted,
// mean square of 400 ms blocks every 100 ms, the blocks gated at -70 LUFS and
// again at 10 LU below the mean of those left. A full-scale 997 Hz sine in one
// channel reads -3.01 LUFS, in both 0 LUFS.
double loudness (const float* left, const float* right, int size, double rate);

// The bands of thirdOctaveLevels(): nominal centres 10^(k/10) kHz from 25 Hz to 16 kHz.
std::vector<double> thirdOctaveCentres();

// Power spectrum of a stereo signal, the mean of both channels' powers over
// Hann-windowed frames overlapping by half (one frame as long as the signal
// when it is shorter), each padded to twice its length.
class Spectrum
{
public:
    Spectrum (const float* left, const float* right, int size, double rate, int frameSize = 8192);

    double binHz() const { return binWidth; }
    double total() const;
    // Power-weighted mean frequency, in Hz.
    double centroidHz() const;
    // The share of the power at and above the frequency, 0..1.
    double fractionAbove (double hz) const;
    // Frequency of the strongest bin above 20 Hz, refined between its
    // neighbours on a log scale (a Hann frame's peak is nearly a parabola there).
    double strongestLineHz() const;
    // The same, among the bins from low to high Hz.
    double strongestLineHz (double low, double high) const;
    // Level in dB of each band, relative to the power of all bands together.
    std::vector<double> thirdOctaveLevels() const;

private:
    double bandPower (double low, double high) const;

    std::vector<double> power;
    double binWidth = 0.0;
};

// Root mean square of the differences in dB of two band level curves, each
// band floored at -60 dB: how far apart two sounds lie in colour alone.
double colourDistance (const std::vector<double>& a, const std::vector<double>& b);

// Distance in cents from the frequency to the nearest of the harmonics 1..16 of
// the fundamental or of one or two octaves below it.
double centsFromHarmonic (double hz, double fundamentalHz);

// How a sound meets a change made at sample `at` of a stereo signal. The
// click: the largest sample-to-sample step in the `span` seconds from the
// change on (unless given: through a reset fade, dsp/ResetFade.h, and 4 ms
// past its end, where the reset falls), in dB over the sound's usual step, the
// largest it made in the 100 ms before (but no less than the largest step of
// a 20 Hz sine at the sound's peak there: the ear hears no step in a slower
// swing). A change to a sound whose own steps are larger, such as a switch to
// a distortion, gives `settledAfter` seconds: the usual step is then also the
// largest of the new sound in the 100 ms from that long after the change. The
// fall: from the RMS of the 50 ms before the change to the RMS of the 20 ms
// that start 50 ms after it, in dB. A signal silent before the change (under
// -100 dBFS RMS) reads `sounded` false.
// A sample step under -80 dBFS: no click anyone hears, whatever the sound
// around it (a dip through a sound below 20 Hz may stand out of its steps).
constexpr double inaudibleStep = 1.0e-4;

struct ChangeMeasure
{
    bool sounded = false;
    double stepOverUsualDb = 0.0, fallDb = 0.0, afterDbfs = 0.0;
    // The click's step itself, in full scale.
    double largestStep = 0.0;
};
ChangeMeasure measureChange (const float* left, const float* right, int size, int at, double rate, double span = -1.0,
                             double settledAfter = 0.0);

// How a note played from sample `from` of a stereo signal on starts: the peak
// of its first 0.1 ms from its first sample that is not silent, where the gate
// has only begun to open, the peak of its first millisecond, where the gate
// has opened and what its filter rings with is heard, and its peak from there
// to the end. `sounded` is false when the signal ends before those 0.1 ms.
struct NoteStart
{
    bool sounded = false;
    double first = 0.0, onset = 0.0, peak = 0.0;
};
NoteStart measureNoteStart (const float* left, const float* right, int size, int from, double rate);

// Whether a note starts as the same note does on a fresh instance (`fresh`),
// whose first 0.1 ms lie 50 dB and more under its peak: 40 dB under that peak,
// or under -80 dBFS. A voice that kept the level of a note a reset cut sounds
// them at once, at the sound's full level.
bool startsAsOnAFreshInstance (const NoteStart& note, const NoteStart& fresh);

// Whether a note's first millisecond stands no more than 6 dB over the same
// note's on a fresh instance, of a sound whose start is the same on every
// instance (a factory sound's LFOs and glides move it by up to 20 dB). A voice
// that kept its resonant filter's state rings on with the note a reset cut:
// 15 to 20 dB over a fresh start.
bool ringsAsOnAFreshInstance (const NoteStart& note, const NoteStart& fresh);

// A level in dB of the fresh note's peak, for messages and tables.
double dbOfFreshPeak (double level, const NoteStart& fresh);

// The n choices of a switch in an order that moves from each to each other
// exactly once (an Euler circuit of the complete directed graph), from the
// first back to it: n (n - 1) moves.
std::vector<int> eachMoveOnce (int n);

// Equal-tempered frequency of a MIDI key (69 = 440 Hz).
double keyHz (int key);
} // namespace soundmeasures
