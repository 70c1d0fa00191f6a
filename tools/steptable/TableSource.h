#pragma once

#include <cstdio>
#include <vector>

// Writes a table as a C++ source defining it with exact hexadecimal
// literals: the build's way of compiling a computed table in.
template <typename Value>
bool writeTable (const char* path, const char* header, const char* declaration, const std::vector<Value>& points)
{
    const char* suffix = sizeof (Value) == sizeof (float) ? "f" : "";
    std::FILE* out = std::fopen (path, "w");
    if (out == nullptr)
        return false;
    std::fprintf (out, "// Generated at build time.\n#include \"%s\"\n\n%s = {\n", header, declaration);
    for (size_t i = 0; i < points.size(); ++i)
        std::fprintf (out, "%a%s,%s", (double) points[i], suffix, i % 8 == 7 ? "\n" : " ");
    std::fprintf (out, "\n};\n");
    return std::fclose (out) == 0;
}
