/*
 * Runs a stereo echo sample by sample and in place: each input is added to the fed-back tap,
 * optionally filtered, written into its channel's ring and read back at a gliding fractional
 * delay. A third ring delays the left output further, outside the feedback loop. The setters store
 * settings and targets, which process approaches while the tail is active and adopts at once in
 * silence. setSampleRate sizes the rings, so it has to run before process. clear marks old ring
 * content as stale, and process takes a slower checked read path until none is left.
 */
#include "effects/StereoDelayEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "dsp/RateTableCache.h"

#include "effects/FractionalDelayKernel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using EngineUnits::guard;
constexpr int32_t minimumRing = 192000;
constexpr int32_t filterTableSize = 32768;

// A tap of a line that may still hold what it held before a clear: a window
// wholly stale reads as the zeros it will hold, exactly 0.
float readFreshTap (const FractionalDelayKernel& kernel, const ZeroPageBuffer& line, double pos) noexcept
{
    // pos must be at least taps - 1, or this would wrap to a huge size_t. process ensures it: its
    // delay is at most ringLength - taps, so the position is never below taps.
    const auto first = (size_t) ((int32_t) pos - (FractionalDelayKernel::taps - 1));
    switch (line.stalenessOf (first, (size_t) FractionalDelayKernel::taps))
    {
        case ZeroPageBuffer::Staleness::none: return kernel.readAt (line.data(), pos);
        case ZeroPageBuffer::Staleness::all: return 0.0f;
        case ZeroPageBuffer::Staleness::some: break;
    }
    return kernel.readThrough ([&line] (int32_t i) { return line.readFresh ((size_t) i); }, pos);
}
} // namespace

// The history holds past inputs and outputs rather than internal states, so the coefficients can
// change at each sample of a type glide without converting it. Both channels share the filter and
// bring their own history.
inline __attribute__ ((always_inline)) float StereoDelayEffect::FeedbackFilter::run (FilterHistory& h, float s) const noexcept
{
    const float y = b0 * s + b1 * h.s1 + b2 * h.s2 - a1 * h.y1 - a2 * h.y2 + guard;
    h.s2 = h.s1;
    h.s1 = s;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
}

// Type 1 is a low-pass, 2 a band-pass and 3 a high-pass. Type 0 returns the default coefficients,
// which process runs only through heardFilter during a glide.
StereoDelayEffect::FeedbackFilter StereoDelayEffect::feedbackFilter() const noexcept
{
    FeedbackFilter f;
    if (filterType == 0)
        return f;
    // The corner stays below 0.45 of the rate; at Nyquist the loop blows up.
    const float cutoffLimit = std::min ((float) (0.9 * context.sampleRate), (float) (filterTableSize - 1));
    // Table entries are half a hertz apart, so the index is twice the corner frequency. At 44.1
    // kHz the table end is the lower limit (32767 against 39690); at 32 kHz the limit is 28800, a
    // corner of 14400 Hz.
    const auto index = (int32_t) std::min (cutoffIndex, cutoffLimit);
    const float c = filterCosineTable[(size_t) index];
    const float alpha = filterSineTable[(size_t) index] / (2.0f * filterQ);
    const float a0 = 1.0f + alpha;
    switch (filterType)
    {
        case 1:
            f.b0 = (1.0f - c) * 0.5f;
            f.b1 = 1.0f - c;
            f.b2 = f.b0;
            break;
        case 2:
            f.b0 = alpha;
            f.b1 = 0.0f;
            f.b2 = -alpha;
            break;
        default:
            f.b0 = (1.0f + c) * 0.5f;
            f.b1 = -(1.0f + c);
            f.b2 = f.b0;
            break;
    }
    f.b0 = f.b0 / a0 + guard;
    f.b1 = f.b1 / a0 + guard;
    f.b2 = f.b2 / a0 + guard;
    f.a1 = -2.0f * c / a0 + guard;
    f.a2 = (1.0f - alpha) / a0 + guard;
    return f;
}

// Gives the coefficients in effect at this point of a type glide. The stable region for a1 and a2
// is a convex triangle, so a linear mix of two stable filters is stable too.
StereoDelayEffect::FeedbackFilter StereoDelayEffect::heardFilter (const FeedbackFilter& target) const noexcept
{
    FeedbackFilter to = target;
    // With the other terms at zero, b0 = 1 passes the signal unchanged, so type 0 is a valid end
    // point for a glide.
    if (filterType == 0)
        to.b0 = 1.0f;
    if (typeGlideDone >= typeGlideLength)
        return to;
    const float g = (float) typeGlideDone / (float) typeGlideLength;
    const auto between = [g] (float from, float x) { return from + g * (x - from); };
    const auto& from = typeGlideFrom;
    return { between (from.b0, to.b0), between (from.b1, to.b1), between (from.b2, to.b2), between (from.a1, to.a1),
             between (from.a2, to.a2) };
}

StereoDelayEffect::StereoDelayEffect (const ReturnStripEqTables& eqTables) : stripEq (eqTables)
{
    FractionalDelayKernel::get();
    context.setSampleRate (44100.0);
    setSampleRate (44100.0f);
    clear();
}

void StereoDelayEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);

    // The ring holds at least one second at any rate, so the free time and the
    // longest synchronised time always stay inside the stored history.
    const auto ring = std::max (minimumRing, (int32_t) std::ceil (context.sampleRate));
    if (ring != ringLength)
    {
        ringLength = ring;
        // Twice the history, because process stores each sample at i and at i + ringLength; a read
        // window then never has to wrap. Rates up to 192000 share one ring size and do not
        // reallocate.
        leftLine.allocate ((size_t) (2 * ringLength));
        rightLine.allocate ((size_t) (2 * ringLength));
        spreadLine.allocate ((size_t) (2 * ringLength));
    }

    targetFeedback = 0.9f * feedbackSetting;
    updateDelayTimes();
    // The write position starts again at 0, so the lines are emptied at once.
    zeroLines (true);
    writeIndex = 0;
    tail.setRateScale (context.rateScale);

    const auto& tables = filterTables (context.sampleRate);
    // feedbackFilter reads through these raw pointers, so the cached tables must stay in place
    // until the next setSampleRate.
    filterSineTable = tables.sine.data();
    filterCosineTable = tables.cosine.data();
    typeGlideLength = std::max (1, (int32_t) std::lround (0.01 * context.sampleRate));
    typeGlideDone = typeGlideLength;
    historyLeft = FilterHistory {};
    historyRight = FilterHistory {};
    stripEq.setSampleRate (context.sampleRate);
}

// Entry i holds the sine and cosine of the corner angle for i / 2 Hz. Entry 2000 at 44.1 kHz
// stands for 1000 Hz, an angle of about 0.1425.
const StereoDelayEffect::FilterTables& StereoDelayEffect::filterTables (double sampleRate)
{
    return RateTableCache<FilterTables>::get (sampleRate, 0, [sampleRate] (FilterTables& made) {
        made.sine.resize ((size_t) filterTableSize);
        made.cosine.resize ((size_t) filterTableSize);
        for (int32_t i = 0; i < filterTableSize; ++i)
        {
            const double w = 2.0 * EngineUnits::pi * ((double) i * 0.5) / sampleRate;
            made.sine[(size_t) i] = (float) std::sin (w);
            made.cosine[(size_t) i] = (float) std::cos (w);
        }
    });
}

void StereoDelayEffect::zeroLines (bool now)
{
    for (auto* line : { &leftLine, &rightLine, &spreadLine })
        if (now)
            line->zeroRing ((size_t) writeIndex);
        else
            line->forgetRing ((size_t) writeIndex);
    // The taps go with the lines, as process feeds them into the next sample it writes.
    tapLeft = tapRight = 0.0f;
}

void StereoDelayEffect::clear()
{
    zeroLines (false);
    historyLeft = FilterHistory {};
    historyRight = FilterHistory {};
    typeGlideDone = typeGlideLength;
    targetFeedback = 0.9f * feedbackSetting;
    // Refreshes the targets before the current values jump to them.
    updateDelayTimes();
    spread = targetSpread;
    leftDelay = targetLeftDelay;
    rightDelay = targetRightDelay;
    feedback = targetFeedback;
}

// The tempo ends up in a divisor, so zero, negative and non-finite values are ignored and the last
// good one stays.
void StereoDelayEffect::setTempo (double bpm)
{
    if (std::isfinite (bpm) && bpm > 0.0)
    {
        tempo = bpm;
        updateDelayTimes();
    }
}

void StereoDelayEffect::updateDelayTimes()
{
    const auto maxDelay = (double) (ringLength - FractionalDelayKernel::taps);
    double leftD, rightD;
    if (syncEnabled == 0.0f)
    {
        // Full setting ends just under one second, about 44092.7 samples at 44.1 kHz.
        leftD = rightD = context.sampleRate * (1.0 / 192000.0) * (double) delayTimeSetting * 191968.0;
    }
    else
    {
        // A bar counts as four beats. At 120 bpm this is 0.5 bars per second, so 1/4 at scale 1
        // gives 44100 / (4 * 1 * 0.5) = 22050 samples. A time too long for the ring ends at
        // maxDelay.
        const double barsPerSecond = tempo / 60.0 * 0.25;
        auto syncedDelay = [&] (int32_t nominator, int32_t denominator, double scale) {
            const double d = context.sampleRate / (((double) denominator / (double) nominator) * scale * barsPerSecond);
            return std::isfinite (d) ? std::min (d, maxDelay) : maxDelay;
        };
        leftD = syncedDelay (leftNominator, leftDenominator, leftScale);
        rightD = joinChannels != 0.0f ? leftD : syncedDelay (rightNominator, rightDenominator, rightScale);
    }
    targetLeftDelay = (float) std::clamp (leftD, 0.0, maxDelay);
    targetRightDelay = (float) std::clamp (rightD, 0.0, maxDelay);
    targetSpread = spreadSetting * targetLeftDelay * 0.5f;
}

// The scale divides the delay: 1.5 shortens 22050 samples to 14700, a triplet, and 0.667 lengthens
// them to 33075, a dotted note. An unknown index keeps the scale already set.
double StereoDelayEffect::scaleForIndex (int32_t index, double previous) noexcept
{
    switch (index)
    {
        case 0: return 1.5;
        case 1: return 0.6666666666666666;
        case 2: return 1.0;
        default: return previous;
    }
}

void StereoDelayEffect::setDelayTime (float x)
{
    delayTimeSetting = x;
    updateDelayTimes();
}
void StereoDelayEffect::setSync (bool on)
{
    syncEnabled = on ? 1.0f : 0.0f;
    updateDelayTimes();
}
void StereoDelayEffect::setJoinChannels (bool on)
{
    joinChannels = on ? 1.0f : 0.0f;
    updateDelayTimes();
}
// The lower bound of 1 keeps zero out of the divisions in updateDelayTimes.
void StereoDelayEffect::setLeftNominator (int32_t n)
{
    leftNominator = std::clamp (n, 1, 32);
    updateDelayTimes();
}
void StereoDelayEffect::setLeftDenominator (int32_t n)
{
    leftDenominator = std::clamp (n, 1, 32);
    updateDelayTimes();
}
void StereoDelayEffect::setLeftScale (int32_t index)
{
    leftScale = scaleForIndex (index, leftScale);
    updateDelayTimes();
}
void StereoDelayEffect::setRightNominator (int32_t n)
{
    rightNominator = std::clamp (n, 1, 32);
    updateDelayTimes();
}
void StereoDelayEffect::setRightDenominator (int32_t n)
{
    rightDenominator = std::clamp (n, 1, 32);
    updateDelayTimes();
}
void StereoDelayEffect::setRightScale (int32_t index)
{
    rightScale = scaleForIndex (index, rightScale);
    updateDelayTimes();
}

void StereoDelayEffect::setSpread (float x)
{
    spreadSetting = x;
    targetSpread = x * targetLeftDelay * 0.5f;
}

void StereoDelayEffect::setFeedback (float x)
{
    feedbackSetting = x;
    targetFeedback = 0.9f * x;
}

// The square gives low frequencies more of the range: 0.5 becomes 4007.5 Hz, stored doubled as
// table index 8015.
void StereoDelayEffect::setFeedbackCutoff (float x)
{
    cutoffSetting = x;
    cutoffIndex = (15990.0f * x * x + 10.0f) * 2.0f;
}

// Settings 0 to 1 give a Q of 0.1 to 0.9. At 0.9 the low-pass peaks at about 1.08, which times the
// largest feedback of 0.9 stays just under 1.
void StereoDelayEffect::setFeedbackResonance (float x)
{
    resonanceSetting = x;
    filterQ = 0.8f * x + 0.1f;
}

void StereoDelayEffect::setFeedbackType (int32_t type)
{
    filterTypeSetting = type;
    const int32_t next = std::clamp (type, 0, 3);
    if (next == filterType)
        return;
    // In silence the new type takes over at once; while echoes sound the
    // coefficients glide from where they stand, even halfway through a glide.
    if (tail.isActive())
    {
        // Taken before filterType changes, because heardFilter and feedbackFilter both read it.
        typeGlideFrom = heardFilter (feedbackFilter());
        // Off to a filter: the filter's history from its last use is no
        // longer what passed, and its first samples take only a trace of it.
        if (filterType == 0)
            historyLeft = historyRight = FilterHistory {};
        typeGlideDone = 0;
    }
    filterType = next;
}

void StereoDelayEffect::process (float* left, float* right, int32_t count)
{
    if (count <= 0)
        return;

    const auto& kernel = FractionalDelayKernel::get();
    const float glide = 0.0001f * context.rateScaleF;
    const auto ring = (double) ringLength;
    const auto maxRead = (float) (ringLength - FractionalDelayKernel::taps);
    // Every sample writes each line once, silent or not.
    for (auto* line : { &leftLine, &rightLine, &spreadLine })
        line->noteRingWrites ((size_t) count);
    // After a clear, what the lines held before reads as zero until emptied.
    const bool stale = leftLine.hasStale() || rightLine.hasStale() || spreadLine.hasStale();
    float* const ll = leftLine.data();
    float* const rl = rightLine.data();
    float* const sl = spreadLine.data();
    // Computed once per call, so a cutoff or resonance change takes effect with the next call.
    const FeedbackFilter filter = feedbackFilter();

    for (int32_t n = 0; n < count; ++n)
    {
        // The settings glide while sound passes; after silence they take their
        // values at once, so the first echo after a load is not bent by a glide.
        if (! tail.isActive())
        {
            spread = targetSpread;
            leftDelay = targetLeftDelay;
            rightDelay = targetRightDelay;
            feedback = targetFeedback;
            stripEq.rest();
        }
        else
        {
            spread = Smoothing::glide (spread, targetSpread, glide);
            leftDelay = Smoothing::glide (leftDelay, targetLeftDelay, glide);
            rightDelay = Smoothing::glide (rightDelay, targetRightDelay, glide);
            feedback = Smoothing::glide (feedback, targetFeedback, glide);
        }

        const float xL = left[n];
        const float xR = right[n];
        // Waking comes after the jump to the targets, so the sample that ends a silence is already
        // processed with the exact settings.
        tail.wake (xL, xR);

        if (! tail.isActive())
        {
            // The spread line is silenced too, so a wake-up never replays old echoes.
            ll[writeIndex] = ll[writeIndex + ringLength] = 0.0f;
            rl[writeIndex] = rl[writeIndex + ringLength] = 0.0f;
            sl[writeIndex] = sl[writeIndex + ringLength] = 0.0f;
            left[n] = right[n] = 0.0f;
            tapLeft = tapRight = 0.0f;
            typeGlideDone = typeGlideLength;
            if (++writeIndex >= ringLength)
                writeIndex = 0;
            continue;
        }

        // The taps are those of the previous sample, since this sample's are read only after its
        // own write.
        float sL = xL + feedback * tapLeft;
        float sR = xR + feedback * tapRight;
        if (typeGlideDone < typeGlideLength)
        {
            ++typeGlideDone;
            const FeedbackFilter heard = heardFilter (filter);
            sL = heard.run (historyLeft, sL);
            sR = heard.run (historyRight, sR);
        }
        else if (filterType != 0)
        {
            sL = filter.run (historyLeft, sL);
            sR = filter.run (historyRight, sR);
        }
        ll[writeIndex] = ll[writeIndex + ringLength] = sL;
        rl[writeIndex] = rl[writeIndex + ringLength] = sR;

        // The comparison also turns NaN into 0.
        const float dL = leftDelay > 0.0f ? std::min (leftDelay, maxRead) : 0.0f;
        const float dR = rightDelay > 0.0f ? std::min (rightDelay, maxRead) : 0.0f;
        // Adding the ring length avoids a wrap: writeIndex 0, a ring of 192000 and a delay of
        // 22050 read at 169950. It is a double because a float near 384000 moves in steps of 1/32
        // sample.
        const double posL = (double) writeIndex + ring - (double) dL;
        const double posR = (double) writeIndex + ring - (double) dR;
        const auto spreadAt = (size_t) (writeIndex + ringLength - std::clamp ((int32_t) spread, 0, ringLength - 1));
        float outL;
        if (! stale)
        {
            tapLeft = kernel.readAt (ll, posL);
            tapRight = kernel.readAt (rl, posR);
            // The feedback takes tapLeft directly, so the spread shifts the left output once and
            // does not build up over the repeats. The write comes before the read because a spread
            // of 0 reads this very entry.
            sl[writeIndex] = sl[writeIndex + ringLength] = tapLeft;
            outL = sl[spreadAt];
        }
        else
        {
            tapLeft = readFreshTap (kernel, leftLine, posL);
            tapRight = readFreshTap (kernel, rightLine, posR);
            sl[writeIndex] = sl[writeIndex + ringLength] = tapLeft;
            outL = spreadLine.readFresh (spreadAt);
        }
        float outR = tapRight;

        // The EQ changes the output alone, not the taps that are fed back.
        if (stripEq.isEnabled())
            stripEq.process (outL, outR);
        left[n] = outL;
        right[n] = outR;

        if (++writeIndex >= ringLength)
            writeIndex = 0;

        // Runs after the sample is stored, so a tail that ends here silences from the next sample
        // on.
        tail.follow (outL, outR);
    }
}
