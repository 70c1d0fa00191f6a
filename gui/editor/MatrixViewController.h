#pragma once

#include "gui/editor/ParameterChoiceMenus.h"
#include "gui/editor/ViewController.h"
#include "processor/Tessaron.h"
#include <array>
#include <memory>

class ModulationMatrixComponent;
class SkinWidgetIndex;

// The modulation matrix view: one matrix view per layer, of which only the
// edited layer's is shown, and the destination menus the views share.
class MatrixViewController : public ViewController
{
public:
    static constexpr int numLayers = Tessaron::numLayers;

    MatrixViewController (TessaronEditor& editor, Tessaron* processor, SkinWidgetIndex& widgets);
    ~MatrixViewController() override;

    void parameterChanged (Parameter& p) override;

private:
    std::array<ModulationMatrixComponent*, numLayers> modulationMatrices {};
    std::unique_ptr<ParameterChoiceMenus::DestinationMenus> destinationMenus;
};
