/*
 * Scales one draw by a power of two, advancing the generator one step.
 */
#include "dsp/AudioRandom.h"

#include <cmath>

float AudioRandom::nextScaled (int scaleExponent) { return std::ldexp ((float) next(), scaleExponent); }
