#include "platform/ResourceLoader.h"
#include "platform/DeferredPngPixelData.h"
#include "platform/XmlReader.h"
#include <map>
#include <mutex>

namespace
{
const EmbeddedResource* findResource (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    if (dot < 0)
        return nullptr;

    const auto name = fileName.substring (0, dot);
    const auto type = fileName.substring (dot + 1);

    const auto& table = morvantaEmbeddedResources();
    for (std::size_t i = 0; i < table.count; ++i)
    {
        const auto& r = table.entries[i];
        if (r.size == 0 || r.data == nullptr)
            continue;
        if (name.equalsIgnoreCase (r.name) && type.equalsIgnoreCase (r.type))
            return &r;
    }
    return nullptr;
}

// The parsed documents go with the framework's other shared objects when its
// last user shuts it down, before the framework counts its objects at exit.
struct SharedDocuments : private juce::DeletedAtShutdown
{
    ~SharedDocuments() override { clearSingletonInstance(); }

    std::map<juce::String, std::unique_ptr<const juce::XmlElement>> parsed;

    JUCE_DECLARE_SINGLETON (SharedDocuments, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedDocuments)

// Decoded images shared by name. The framework's image cache sweeps on a
// 2 s timer for as long as it holds an image, which the skin's always are,
// waking the framework's timer thread and the message thread of an untouched
// editor for nothing. This one sweeps as it fills, by the same rule: an image
// nobody else has held for 5 s goes.
class SharedImages : private juce::DeletedAtShutdown
{
public:
    ~SharedImages() override { clearSingletonInstance(); }

    juce::Image find (juce::int64 key)
    {
        const juce::ScopedLock sl (lock);
        for (auto& item : images)
            if (item.key == key)
            {
                item.lastUse = juce::Time::getMillisecondCounter();
                return item.image;
            }
        return {};
    }

    void add (const juce::Image& image, juce::int64 key)
    {
        const juce::ScopedLock sl (lock);
        const auto now = juce::Time::getMillisecondCounter();
        for (int i = images.size(); --i >= 0;)
        {
            auto& item = images.getReference (i);
            if (item.image.getReferenceCount() > 1)
                item.lastUse = now;
            else if (now - item.lastUse > unusedLifeMs)
                images.remove (i);
        }
        images.add ({ image, key, now });
    }

    JUCE_DECLARE_SINGLETON (SharedImages, false)

private:
    static constexpr juce::uint32 unusedLifeMs = 5000;
    struct Item
    {
        juce::Image image;
        juce::int64 key;
        juce::uint32 lastUse;
    };
    juce::CriticalSection lock;
    juce::Array<Item> images;
};

JUCE_IMPLEMENT_SINGLETON (SharedImages)
} // namespace

std::unique_ptr<juce::MemoryBlock> loadResourceData (const juce::String& fileName)
{
    if (auto* r = findResource (fileName))
        return std::make_unique<juce::MemoryBlock> (r->data, r->size);
    return nullptr;
}

juce::String loadResourceText (const juce::String& fileName)
{
    if (auto block = loadResourceData (fileName))
        return juce::String::fromUTF8 (static_cast<const char*> (block->getData()), (int) block->getSize());
    return {};
}

std::unique_ptr<juce::XmlElement> loadResourceXml (const juce::String& fileName)
{
    const auto text = loadResourceText (fileName);
    if (text.isEmpty())
        return nullptr;
    return XmlReader::parse (text);
}

const juce::XmlElement* loadSharedResourceXml (const juce::String& fileName)
{
    // Embedded documents never change: every instance of the plug-in reads the
    // one tree instead of parsing its own (the skin takes milliseconds).
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard (lock);
    auto& parsed = SharedDocuments::getInstance()->parsed;
    const auto key = fileName.toLowerCase();
    auto found = parsed.find (key);
    if (found == parsed.end())
        found = parsed.emplace (key, loadResourceXml (fileName)).first;
    return found->second.get();
}

bool loadResourceImage (const juce::String& fileName, juce::Image& destination)
{
    // Hundreds of skin widgets share a few dozen strips: each is decoded once
    // and shared (the widgets only draw from them) while anybody holds it.
    const auto key = ("embedded resource " + fileName.toLowerCase()).hashCode64();
    auto* shared = SharedImages::getInstance();
    auto image = shared->find (key);
    if (! image.isValid())
    {
        auto* r = findResource (fileName);
        if (r == nullptr)
            return false;

        // A PNG is decoded when first drawn (a closed editor never draws), the
        // rest at once. A resource that does not decode is a failure, not an
        // empty success.
        image = DeferredPngPixelData::createImage (r->data, r->size);
        if (! image.isValid())
            image = juce::ImageFileFormat::loadFrom (r->data, r->size);
        if (! image.isValid())
            return false;
        shared->add (image, key);
    }

    destination = image;
    return true;
}
