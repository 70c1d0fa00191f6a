#include "engine/LayerHighPassLanes.h"

// Built with AVX (see CMakeLists.txt), whose three-operand forms spare the
// loop most of its register copies; called only where the processor has it.
void runLayerHighPassAvx (LayerHighPassJob& job) { runLayerHighPass (job); }
