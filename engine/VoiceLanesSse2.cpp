/*
 * Instantiates the shared lane renderer at four lanes and at one.
 */
#include "engine/VoiceControlLanes.h"

void runVoiceLanes4 (const VoiceLaneJob& job) { renderVoiceLanes<4> (job); }

void runVoiceLanes1 (const VoiceLaneJob& job) { renderVoiceLanes<1> (job); }
