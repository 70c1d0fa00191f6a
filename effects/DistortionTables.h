#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The distortion's immutable curves, one after another: the soft clip, the
// level in dB, the attenuation and the oversampling kernel. generate() works
// them out; the build runs it once and compiles the result in as points, read
// in place by every instance.
namespace DistortionTables
{
inline constexpr int32_t tanhSize = 128000;
inline constexpr int32_t curveSize = 32768;
inline constexpr int32_t kernelTaps = 64;

inline constexpr size_t tanhOffset = 0;
inline constexpr size_t levelDbOffset = tanhOffset + tanhSize;
inline constexpr size_t attenuationOffset = levelDbOffset + curveSize;
inline constexpr size_t kernelOffset = attenuationOffset + curveSize;
inline constexpr size_t totalSize = kernelOffset + kernelTaps;

std::vector<float> generate();

extern const float points[totalSize];
} // namespace DistortionTables
