#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

// Offline helpers for building band-limited step tables: a radix-2 FFT and the
// cepstral minimum-phase transform. Run once when tables are built, never on
// the audio thread; everything is in double so the tables come out the same on
// every run.
namespace MinimumPhase
{
// In-place FFT of a power-of-two length; the inverse is scaled by 1/n.
inline void fft (std::vector<std::complex<double>>& data, bool inverse)
{
    const size_t n = data.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    constexpr double twoPi = 6.283185307179586;
    std::vector<std::complex<double>> twiddles;
    for (size_t length = 2; length <= n; length <<= 1)
    {
        const double angle = (inverse ? twoPi : -twoPi) / (double) length;
        const size_t half = length / 2;
        // Twiddles computed directly per index keep the rounding error from accumulating.
        twiddles.resize (half);
        for (size_t k = 0; k < half; ++k)
            twiddles[k] = std::polar (1.0, angle * (double) k);
        for (size_t start = 0; start < n; start += length)
        {
            for (size_t k = 0; k < half; ++k)
            {
                const auto even = data[start + k];
                const auto odd = data[start + k + half] * twiddles[k];
                data[start + k] = even + odd;
                data[start + k + half] = even - odd;
            }
        }
    }

    if (inverse)
        for (auto& x : data)
            x /= (double) n;
}

// Replaces an impulse response (zero-padded to a power-of-two length) by the
// minimum-phase response with the same magnitude: the real cepstrum of log|H|
// is folded onto positive quefrencies and exponentiated back.
inline void makeMinimumPhase (std::vector<std::complex<double>>& impulse)
{
    const size_t n = impulse.size();
    fft (impulse, false);
    for (auto& x : impulse)
        x = std::log (std::max (std::abs (x), 1e-12));
    fft (impulse, true);
    for (size_t i = 1; i < n / 2; ++i)
        impulse[i] *= 2.0;
    for (size_t i = n / 2 + 1; i < n; ++i)
        impulse[i] = 0.0;
    impulse[0] = impulse[0].real();
    impulse[n / 2] = impulse[n / 2].real();
    fft (impulse, false);
    for (auto& x : impulse)
        x = std::exp (x);
    fft (impulse, true);
}
} // namespace MinimumPhase
