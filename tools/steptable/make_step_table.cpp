// Writes the band-limited step and the engine's other fixed tables as C++
// sources of exact hexadecimal float literals, so the plug-in loads them
// instead of computing them.
#include "dsp/BandLimitedStep.h"
#include "dsp/FixedEngineTables.h"
#include "tools/steptable/TableSource.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: make_step_table <step.cpp> <fixed-tables.cpp>\n");
        return 2;
    }
    const auto step = BandLimitedStep::generate();
    const bool written =
        writeTable (argv[1], "dsp/BandLimitedStep.h", "const float BandLimitedStep::points[EngineTables::stepTableSize]", step)
        && writeTable (argv[2], "dsp/FixedEngineTables.h", "const float FixedEngineTables::points[FixedEngineTables::totalSize]",
                       FixedEngineTables::generate (step.data()));
    return written ? 0 : 1;
}
