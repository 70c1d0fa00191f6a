/*
 * Picks between the four-sample and the eight-sample loops once, at the first call, and keeps that
 * choice.
 */
#include "engine/MixKernelLoops.h"

const MixKernels& mixKernelsSse2() noexcept { return MixLoops<4>::kernels; }

const MixKernels& mixKernels() noexcept
{
    static const MixKernels& chosen = __builtin_cpu_supports ("avx") ? mixKernelsAvx() : mixKernelsSse2();
    return chosen;
}
