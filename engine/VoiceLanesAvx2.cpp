#include "engine/VoiceControlLanes.h"

// Built with AVX2 (see CMakeLists.txt); called only where the processor has it.
void runVoiceLanes8 (const VoiceLaneJob& job) { renderVoiceLanes<8> (job); }

void runVoiceLanes8Pair (const VoiceLaneJob& a, const VoiceLaneJob& b) { renderVoiceLanePair<8> (a, b); }
