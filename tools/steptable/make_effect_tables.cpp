// Writes the distortion's curves and the decimator's hold step as C++
// sources, so the plug-in loads them instead of computing them.
#include "effects/DecimatorHoldStep.h"
#include "effects/DistortionTables.h"
#include "tools/steptable/TableSource.h"

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: make_effect_tables <distortion.cpp> <hold-step.cpp>\n");
        return 2;
    }
    const bool written =
        writeTable (argv[1], "effects/DistortionTables.h", "const float DistortionTables::points[DistortionTables::totalSize]",
                    DistortionTables::generate())
        && writeTable (argv[2], "effects/DecimatorHoldStep.h",
                       "const double DecimatorHoldStep::points[DecimatorTables::stepSize]", DecimatorHoldStep::generate());
    return written ? 0 : 1;
}
