#pragma once

#include "gui/dialogs/PopupMenuEx.h"

class ModulationMatrixComponent;
class ParameterManager;

// The menus from which the user picks a parameter: the destinations of the
// modulation matrix rows (item ids are layer-template indices, since a matrix
// addresses its own layer) and the parameter behind a host slot (absolute
// indices). The editor builds them once and hands the views copies.
class ParameterChoiceMenus
{
public:
    // Continuous sources may move the common destinations; velocity and pitch
    // only those that act when a note starts; any other source none at all.
    struct DestinationMenus
    {
        PopupMenuEx common { "parameterChoiceMenuForCommonControllers" };
        PopupMenuEx velocity { "parameterChoiceMenuForVelocity" };
        PopupMenuEx fallback { "parameterChoiceMenuForUnknownControllers" };

        const PopupMenuEx& forSource (int source) const noexcept;
    };

    static std::unique_ptr<DestinationMenus> createModulationDestinationMenus (const ParameterManager& parameters);
    // Copies the menus into a view's ten source-category entries.
    static void assignDestinationMenus (ModulationMatrixComponent& view, const DestinationMenus& menus);

    static PopupMenuEx createHostParameterMenu (const ParameterManager& parameters);

    // An automatable parameter base + relative, named by caption or else by
    // its template's name, labelled with its full name.
    static void addParameterMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int relative,
                                      const juce::String& caption);
    // A layer's strip parameter, labelled "Mixer " + its full name.
    static void addMixerMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int relative);
    // A send effect's parameter ("FX n ..."): named without the "FX n "
    // prefix, labelled "Mixer FX n " + text + the rest.
    static void addMixerStripMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int index,
                                       const juce::String& text);
};
