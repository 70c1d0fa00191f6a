/*
 * Runs the layer high-pass through this unit's own internal-linkage loop copy.
 */
#include "engine/LayerHighPassLanes.h"

void runLayerHighPassSse2 (LayerHighPassJob& job) { runLayerHighPass (job); }
