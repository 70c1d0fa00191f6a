#pragma once

#include <array>
#include <cstdint>

// One block of a layer's high-pass: the channels filtered in place, its
// coefficient's glide and its four stages per channel carried in and out.
struct LayerHighPassJob
{
    float* left;
    float* right;
    float* wetLeft; // receive a copy of the output for the insert; null where none runs
    float* wetRight;
    int32_t n;
    float smoothing, rateScale, target;
    float coefficient;
    std::array<float, 4> stateLeft, stateRight;
    bool alike = false; // out: both channels came out with the same bits
};
