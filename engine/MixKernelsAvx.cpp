#include "engine/MixKernelLoops.h"

// Built with AVX (see CMakeLists.txt): eight samples per vector, and the
// three-operand forms; called only where the processor has it.
const MixKernels& mixKernelsAvx() noexcept { return MixLoops<8>::kernels; }
