#include "SkinXmlWriter.h"
#include "SkinFormat.h"

namespace
{
juce::XmlElement* addChild (juce::XmlElement& parent, const char* tag) { return parent.createNewChildElement (tag); }

void addGfx (juce::XmlElement& e, const juce::String& resource, int frames)
{
    auto* gfx = addChild (e, "gfx");
    gfx->setAttribute ("resource", resource);
    gfx->setAttribute ("framesNum", frames);
}

void addPosAndSize (juce::XmlElement& e, juce::Rectangle<int> bounds)
{
    auto* pos = addChild (e, "pos");
    pos->setAttribute ("left", bounds.getX());
    pos->setAttribute ("top", bounds.getY());
    auto* size = addChild (e, "size");
    size->setAttribute ("width", bounds.getWidth());
    size->setAttribute ("height", bounds.getHeight());
}
} // namespace

std::unique_ptr<juce::XmlElement> SkinXmlWriter::widgetElement (const LayoutTable& table, const LayoutWidget& w)
{
    auto e = std::make_unique<juce::XmlElement> (w.className);
    e->setAttribute ("name", w.name);
    for (const auto& key : w.attributeOrder)
        e->setAttribute (key, w.attributes[key]);

    if (w.link.isNotEmpty())
    {
        auto* link = addChild (*addChild (*e, "links"), "link");
        link->setAttribute ("as", "connectedTo");
        link->setAttribute ("param", w.link);
    }
    if (! w.actions.empty())
    {
        auto* actions = addChild (*e, "actions");
        for (const auto& [type, event] : w.actions)
        {
            auto* a = addChild (*actions, "action");
            a->setAttribute ("type", type);
            a->setAttribute ("event", event);
        }
    }

    if (w.className == "Display")
    {
        auto* gfx = addChild (*e, "gfx");
        gfx->setAttribute ("resource", SkinFormat::fontImage);
        gfx->setAttribute ("fontHeight", SkinFormat::fontCellHeight);
        gfx->setAttribute ("firstASCII", juce::String::charToString ((juce::juce_wchar) SkinFormat::fontFirstCharacter));
    }
    else if (w.className == "NumericDisplay")
    {
        if (w.attributes["minValue"].getDoubleValue() < 0)
            addGfx (*addChild (*e, "sign"), SkinFormat::signImage, SkinFormat::signFrames);
        addChild (*e, "digits")->setAttribute ("resource", w.image);
    }
    else if (w.className == "NoteDisplay")
    {
        auto* gfx = addChild (*e, "gfx");
        addChild (*gfx, "notes")->setAttribute ("resource", SkinFormat::notesImage);
        addChild (*gfx, "tones")->setAttribute ("resource", SkinFormat::tonesImage);
        addChild (*gfx, "octaves")->setAttribute ("resource", SkinFormat::octavesImage);
    }
    else if (w.className == "Panel")
    {
        addGfx (*e, w.image, 1);
        e->getChildByName ("gfx")->setAttribute ("transparent", "0");
    }
    else if (w.image.isNotEmpty())
        addGfx (*e, w.image, w.frames);

    addPosAndSize (*e, w.bounds);

    if (w.className == "MidiKeyboard")
    {
        auto* keys = addChild (*e, "Keys");
        for (const auto& k : table.keys)
        {
            auto* key = addChild (*keys, "Key");
            key->setAttribute ("name", "Key " + juce::String (k.note));
            key->setAttribute ("left", k.left);
            key->setAttribute ("right", k.right);
            addGfx (*key, k.image, k.frames);
            addPosAndSize (*key, k.bounds);
        }
    }

    if (w.className == "Panel")
    {
        auto* controls = addChild (*e, "controls");
        controls->setAttribute ("ofsX", -w.bounds.getX());
        controls->setAttribute ("ofsY", -w.bounds.getY());
        for (const auto* child : table.childrenOf (w.name))
            controls->addChildElement (widgetElement (table, *child).release());
    }
    return e;
}

juce::String SkinXmlWriter::write (const LayoutTable& table)
{
    juce::XmlElement root ("PluginEditor");
    for (const auto& w : table.widgets)
        if (w.parent.isEmpty())
        {
            root.setAttribute ("background", w.image);
            root.addChildElement (widgetElement (table, w).release());
        }

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 1000000;
    format.newLineChars = "\n";
    return root.toString (format);
}
