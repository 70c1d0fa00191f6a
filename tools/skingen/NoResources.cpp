// The generator reads its inputs from files; it embeds nothing itself.
#include "platform/EmbeddedResources.h"

const EmbeddedResourceTable& morvantaEmbeddedResources()
{
    static const EmbeddedResource none[] = { { nullptr, nullptr, nullptr, 0 } };
    static const EmbeddedResourceTable table { none, 0 };
    return table;
}
