// Writes the distortion's curves as a C++ source, so the plug-in loads them
// instead of computing them.
#include "effects/DistortionTables.h"
#include "tools/steptable/TableSource.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: make_distortion_tables <out.cpp>\n");
        return 2;
    }
    return writeTable (argv[1], "effects/DistortionTables.h", "const float DistortionTables::points[DistortionTables::totalSize]",
                       DistortionTables::generate())
               ? 0
               : 1;
}
