/*
 * Keeps one map for the whole process from lower-cased kind to creator, guarded by a mutex;
 * registration writes to it and creation copies an entry out before calling it.
 */
#include "gui/widgets/WidgetRegistry.h"
#include <map>
#include <mutex>

namespace
{
struct Creators
{
    std::mutex lock;
    std::map<juce::String, WidgetRegistry::Creator> byKind;
};

Creators& creators()
{
    // Built on first use, so registration during another source file's static initialisation finds
    // the map ready.
    static Creators instance;
    return instance;
}
} // namespace

void WidgetRegistry::add (const juce::String& kind, Creator creator)
{
    auto& all = creators();
    const std::scoped_lock sl (all.lock);
    all.byKind[kind.toLowerCase()] = std::move (creator);
}

std::unique_ptr<GUIController> WidgetRegistry::create (const juce::String& kind, const juce::String& name,
                                                       BasePluginEditor* editor)
{
    Creator creator;
    {
        auto& all = creators();
        const std::scoped_lock sl (all.lock);
        const auto found = all.byKind.find (kind.toLowerCase());
        // An unknown kind ends here.
        if (found == all.byKind.end())
            return nullptr;
        creator = found->second;
    }
    // Called outside the lock: a creator may build a panel of its own.
    return creator != nullptr ? creator (name, editor) : nullptr;
}
