#pragma once

#include "gui/dialogs/CheckBox.h"
#include "gui/dialogs/PathComponent.h"

// A check box beside a path chooser: the "Default map" choice of the map
// pages. The path can be chosen only while the box is ticked.
class DefaultResourceCheckBox : public juce::Component, public CheckBox::Listener, public PathComponent::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The user ticked or unticked the box or chose a file.
        virtual void defaultResourceChanged (DefaultResourceCheckBox* box) = 0;
    };

    DefaultResourceCheckBox();
    ~DefaultResourceCheckBox() override;

    CheckBox& getCheckBox() noexcept { return checkBox; }
    PathComponent& getPathComponent() noexcept { return pathComponent; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    // Ticks the box exactly when the path is not empty; tells nobody.
    void setPath (const juce::String& path);
    void updatePathEnabled();

    void checkBoxChanged (CheckBox* box) override;
    void pathChanged (PathComponent* path) override;
    void resized() override;
    // The box and the path measure themselves again when the look-and-feel
    // reaches them, after this component was laid out.
    void childBoundsChanged (juce::Component* child) override;

private:
    void tellListeners();

    ListenerArray<Listener> listeners;
    PathComponent pathComponent;
    CheckBox checkBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultResourceCheckBox)
};
