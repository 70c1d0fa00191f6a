/*
 * Fills the raised sine on the first call to get() and returns that same array from then on.
 */
#include "effects/LfoSineTable.h"

#include <cmath>

const float* LfoSineTable::get()
{
    struct Table
    {
        float values[size];
        Table()
        {
            for (int32_t i = 0; i < size; ++i)
                values[i] = ((float) std::sin (6.283185307179586 * i / (double) size) + 1.0f) * 0.5f;
        }
    };
    static const Table table;
    return table.values;
}
