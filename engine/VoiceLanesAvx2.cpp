#include "engine/VoiceLanes.h"

// Built with AVX2 (see CMakeLists.txt); called only where the processor has it.
void runVoiceFilterLanes8 (const VoiceLaneJob& job)
{
    VoiceFilterLanes<8> lanes (job.voices);
    lanes.run (job);
    lanes.store (job.voices);
}
