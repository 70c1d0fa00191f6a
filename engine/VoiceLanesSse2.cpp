#include "engine/VoiceLanes.h"

void runVoiceFilterLanes4 (const VoiceLaneJob& job)
{
    VoiceFilterLanes<4> lanes (job.voices);
    lanes.run (job);
    lanes.store (job.voices);
}
