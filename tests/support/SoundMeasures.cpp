/*
 * Turns rendered stereo samples into numbers a test can compare. Loudness runs each channel
 * through two filters, squares the result, averages it over overlapping blocks and gates out the
 * quiet ones. Spectrum adds up the power of windowed frames once, in its constructor, and its
 * methods then read band powers, peaks and colour from those sums. The change and note-start
 * measures work on the raw samples instead, comparing steps and peaks around a position. The small
 * judging functions at the end set one note's figures against those of a fresh instance.
 */
#include "support/SoundMeasures.h"

#include "dsp/MinimumPhase.h"
#include "dsp/ResetFade.h"
#include <algorithm>
#include <cmath>
#include <complex>

namespace soundmeasures
{
namespace
{
constexpr double pi = 3.141592653589793;

struct Biquad
{
    // The coefficients are already divided by a0. Braces with five values fill these and leave the
    // four memories at zero, so a new filter starts from silence.
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    // The memories carry over from call to call, so samples must come in order and each channel
    // needs its own filter. The older value is shifted first; otherwise x2 would receive the new
    // sample.
    double operator() (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting at any rate: the head's high shelf and the
// RLB high-pass, made from their analogue prototypes as the standard's 48 kHz
// coefficients are.
Biquad highShelf (double rate)
{
    // The tangent bends the corner so that it stays at the same frequency whatever the rate. The
    // resulting filter has gain 1 at 0 Hz and vh, about 4 dB, at half the rate.
    const double k = std::tan (pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    const double vh = std::pow (10.0, 3.999843853973347 / 20.0), vb = std::pow (vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
             (1.0 - k / q + k * k) / a0 };
}

Biquad rlbHighPass (double rate)
{
    const double k = std::tan (pi * 38.13547087602444 / rate), q = 0.5003270373238773;
    const double a0 = 1.0 + k / q + k * k;
    // The numerator 1, -2, 1 sums to zero, so a constant offset in the signal adds nothing to the
    // loudness once the filter has settled.
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

std::vector<double> weightedSquares (const float* x, int size, double rate)
{
    auto shelf = highShelf (rate);
    auto highPass = rlbHighPass (rate);
    std::vector<double> squares ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        const double y = highPass (shelf ((double) x[i]));
        squares[(size_t) i] = y * y;
    }
    return squares;
}

// Zero has no logarithm, so pure silence gets the agreed silentLufs value.
double lufsOf (double meanSquare) { return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10 (meanSquare) : silentLufs; }

// Averages the mean squares, not the decibels, of the blocks strictly above the gate. The count
// tells the caller whether a result of 0.0 means that no block passed.
double meanAbove (const std::vector<double>& blocks, double gateLufs, size_t& count)
{
    double sum = 0.0;
    count = 0;
    for (double z : blocks)
        if (lufsOf (z) > gateLufs)
        {
            sum += z;
            ++count;
        }
    return count > 0 ? sum / (double) count : 0.0;
}
} // namespace

double loudness (const float* left, const float* right, int size, double rate)
{
    if (size <= 0)
        return silentLufs;
    const auto l = weightedSquares (left, size, rate), r = weightedSquares (right, size, rate);
    // A signal shorter than a block is one block of its own length.
    const int block = std::min (size, (int) std::lround (0.4 * rate)), hop = std::max (1, (int) std::lround (0.1 * rate));
    std::vector<double> blocks;
    for (int start = 0; start + block <= size; start += hop)
    {
        // The channels are added, not averaged: the same signal on both reads about 3 dB louder
        // than on one alone.
        double sum = 0.0;
        for (int i = start; i < start + block; ++i)
            sum += l[(size_t) i] + r[(size_t) i];
        blocks.push_back (sum / (double) block);
    }
    size_t count = 0;
    const double ungated = meanAbove (blocks, -70.0, count);
    if (count == 0)
        return silentLufs;
    // The second gate lies 10 below the first mean. With one block at -20 and one at -50, the
    // first mean is about -23, the gate -33, and only the -20 block counts. The loudest block is
    // never below the mean, so this pass cannot come out empty.
    const double gated = meanAbove (blocks, lufsOf (ungated) - 10.0, count);
    return lufsOf (gated);
}

std::vector<double> thirdOctaveCentres()
{
    // The 29 centres run from about 25 Hz (k = -16) to about 15.8 kHz (k = 12), ten to a decade.
    std::vector<double> centres;
    for (int k = -16; k <= 12; ++k)
        centres.push_back (1000.0 * std::pow (10.0, k / 10.0));
    return centres;
}

Spectrum::Spectrum (const float* left, const float* right, int size, double rate, int frameSize)
    : power ((size_t) frameSize, 0.0), binWidth (rate / (2.0 * frameSize))
{
    // Both channels in one transform, left as the real and right as the
    // imaginary part; their powers add up from the mirrored bins. Each frame
    // is padded to twice its length, so the bins lie close enough for a peak
    // to be found between them.
    const int length = std::min (frameSize, size), hop = std::max (1, length / 2);
    // Bins are rate / n apart, which is the binWidth set above. Only the lower half is kept in
    // power, so bin k stands for k * binWidth.
    const size_t n = 2 * (size_t) frameSize;
    std::vector<std::complex<double>> frame (n);
    for (int start = 0; start + length <= size; start += hop)
    {
        std::fill (frame.begin(), frame.end(), std::complex<double> {});
        for (int i = 0; i < length; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (i + 0.5) / length);
            frame[(size_t) i] = { w * left[start + i], w * right[start + i] };
        }
        MinimumPhase::fft (frame, false);
        // Adding the mirrored bin cancels the cross terms between left and right. The modulo sends
        // bin 0 to itself. Frames are summed without dividing by their number, so a longer signal
        // gives larger powers and only ratios compare between signals.
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += 0.25 * (std::norm (frame[k]) + std::norm (frame[(n - k) % n]));
    }
}

double Spectrum::total() const
{
    double sum = 0.0;
    for (double p : power)
        sum += p;
    return sum;
}

double Spectrum::centroidHz() const
{
    double weighted = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
        weighted += power[k] * (double) k * binWidth;
    const double sum = total();
    return sum > 0.0 ? weighted / sum : 0.0;
}

double Spectrum::fractionAbove (double hz) const
{
    const double sum = total();
    return sum > 0.0 ? bandPower (hz, 1.0e12) / sum : 0.0;
}

double Spectrum::strongestLineHz() const { return strongestLineHz (20.0, 1.0e300); }

double Spectrum::strongestLineHz (double low, double high) const
{
    // Starting at bin 1 or higher keeps out the offset at 0 Hz and guarantees a left neighbour for
    // the curve below.
    size_t best = std::max<size_t> (1, (size_t) std::ceil (std::max (low, 20.0) / binWidth));
    for (size_t k = best; k + 1 < power.size() && (double) k * binWidth <= high; ++k)
        if (power[k] > power[best])
            best = k;
    if (best + 1 >= power.size() || power[best] <= 0.0)
        return (double) best * binWidth;
    const double a = std::log (power[best - 1] + 1.0e-300), b = std::log (power[best]), c = std::log (power[best + 1] + 1.0e-300);
    // A parabola through the logarithms of three bins places the peak between them: 0, 2 and 1
    // give a curve of -3 and an offset of +0.17 bin, towards the louder neighbour. The clamp
    // matters when the best bin sits at the edge of the range and a bin outside is louder.
    const double curve = a - 2.0 * b + c;
    const double offset = curve < 0.0 ? std::clamp (0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
    return ((double) best + offset) * binWidth;
}

double Spectrum::bandPower (double low, double high) const
{
    double sum = 0.0;
    // The lower edge is included and the upper is not, so a bin on the edge shared by two bands
    // counts once.
    for (size_t k = 0; k < power.size(); ++k)
        if ((double) k * binWidth >= low && (double) k * binWidth < high)
            sum += power[k];
    return sum;
}

std::vector<double> Spectrum::thirdOctaveLevels() const
{
    const double half = std::pow (10.0, 1.0 / 20.0);
    std::vector<double> bands;
    // The tiny start avoids dividing by zero on silence. Levels are relative to the sum of all
    // bands, so overall volume drops out.
    double sum = 1.0e-300;
    for (double centre : thirdOctaveCentres())
    {
        bands.push_back (bandPower (centre / half, centre * half));
        sum += bands.back();
    }
    for (auto& b : bands)
        b = 10.0 * std::log10 (std::max (b / sum, 1.0e-30));
    return bands;
}

double colourDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min (a.size(), b.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // Bands below -60 dB count as -60, so -90 against -70 is no difference and noise far down
        // does not weigh in.
        const double d = std::max (a[i], -60.0) - std::max (b[i], -60.0);
        sum += d * d;
    }
    return n > 0 ? std::sqrt (sum / (double) n) : 0.0;
}

// Halves and quarters of the fundamental count as bases too: 330 Hz against 440 Hz gives 0 cents,
// as the third harmonic of 110 Hz.
double centsFromHarmonic (double hz, double fundamentalHz)
{
    double nearest = 1.0e9;
    for (double base : { fundamentalHz, fundamentalHz / 2.0, fundamentalHz / 4.0 })
        for (int harmonic = 1; harmonic <= 16; ++harmonic)
            nearest = std::min (nearest, std::abs (1200.0 * std::log2 (hz / (harmonic * base))));
    return nearest;
}

std::vector<int> eachMoveOnce (int n)
{
    std::vector<std::vector<int>> left ((size_t) n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b)
                left[(size_t) a].push_back (b);
    // Walks unused moves until a number has none left, then backs up, writing the circuit from its
    // end. Every number has as many moves in as out, so the walk closes at 0. For n = 3 the result
    // is 0, 2, 1, 2, 0, 1, 0: six moves, seven entries. n must be at least 1.
    std::vector<int> stack { 0 }, circuit;
    while (! stack.empty())
    {
        auto& out = left[(size_t) stack.back()];
        if (out.empty())
        {
            circuit.push_back (stack.back());
            stack.pop_back();
        }
        else
        {
            stack.push_back (out.back());
            out.pop_back();
        }
    }
    std::reverse (circuit.begin(), circuit.end());
    return circuit;
}

double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }
ChangeMeasure measureChange (const float* left, const float* right, int size, int at, double rate, double span,
                             double settledAfter)
{
    const auto samples = [rate] (double seconds) { return (int) std::lround (seconds * rate); };
    // A step belongs to its later sample, so the jump into sample at counts towards the change,
    // not the old sound.
    const auto largestStep = [&] (int from, int to) {
        double largest = 0.0;
        for (const float* x : { left, right })
            for (int i = std::max (from, 1); i < std::min (to, size); ++i)
                largest = std::max (largest, (double) std::abs (x[i] - x[i - 1]));
        return largest;
    };
    const auto rms = [&] (int from, int to) {
        double sum = 0.0;
        from = std::max (from, 0);
        to = std::min (to, size);
        for (const float* x : { left, right })
            for (int i = from; i < to; ++i)
                sum += (double) x[i] * x[i];
        return std::sqrt (sum / (2.0 * std::max (1, to - from)));
    };
    const auto db = [] (double x) { return 20.0 * std::log10 (std::max (x, 1.0e-15)); };

    double peak = 0.0;
    for (const float* x : { left, right })
        for (int i = std::max (at - samples (0.1), 0); i < std::min (at, size); ++i)
            peak = std::max (peak, (double) std::abs (x[i]));
    // The steepest step of a 20 Hz sine at the earlier peak, for instance 0.0014 for a peak of 0.5
    // at 44100 Hz. It keeps a nearly flat stretch from making ordinary movement look like a click.
    const double slowestStep = peak * 2.0 * pi * 20.0 / rate;

    ChangeMeasure m;
    const double before = rms (at - samples (0.05), at);
    const double after = rms (at + samples (0.05), at + samples (0.07));
    m.sounded = before > 1.0e-5;
    double usual = std::max (largestStep (at - samples (0.1), at), slowestStep);
    if (settledAfter > 0.0)
        usual = std::max (usual, largestStep (at + samples (settledAfter), at + samples (settledAfter + 0.1)));
    const double spanSeconds = span > 0.0 ? span : ResetFade::seconds + 0.004;
    m.largestStep = largestStep (at, at + samples (spanSeconds));
    m.stepOverUsualDb = db (m.largestStep) - db (usual);
    m.fallDb = db (before) - db (after);
    m.afterDbfs = db (after);
    return m;
}

NoteStart measureNoteStart (const float* left, const float* right, int size, int from, double rate)
{
    // Skips samples that are exactly zero on both channels, so the windows below start at the
    // first sound. If none comes, from reaches size and the peaks are 0.
    from = std::max (from, 0);
    while (from < size && left[from] == 0.0f && right[from] == 0.0f)
        ++from;
    const auto peak = [&] (int to) {
        double m = 0.0;
        for (const float* x : { left, right })
            for (int i = from; i < std::min (to, size); ++i)
                m = std::max (m, (double) std::abs (x[i]));
        return m;
    };
    const int firstSamples = (int) (0.0001 * rate), onsetSamples = (int) (0.001 * rate);
    return { from + firstSamples <= size, peak (from + firstSamples), peak (from + onsetSamples), peak (size) };
}

bool startsAsOnAFreshInstance (const NoteStart& note, const NoteStart& fresh)
{
    // The allowance is 40 dB under the fresh note's peak, but never stricter than inaudibleStep.
    return note.first <= std::max (fresh.peak * 0.01, inaudibleStep);
}

bool ringsAsOnAFreshInstance (const NoteStart& note, const NoteStart& fresh)
{
    // Up to twice the fresh onset, about 6 dB more, still passes.
    return note.onset <= std::max (fresh.onset * 2.0, inaudibleStep);
}

double dbOfFreshPeak (double level, const NoteStart& fresh)
{
    return 20.0 * std::log10 (std::max (level, 1.0e-15) / std::max (fresh.peak, 1.0e-15));
}
} // namespace soundmeasures
