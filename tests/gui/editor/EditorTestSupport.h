#pragma once

#include "gui/dialogs/FileChooserLauncher.h"
#include "gui/editor/BasePluginEditor.h"
#include "processor/Tessaron.h"
#include "support/EditorSupport.h"
#include <gtest/gtest.h>
#include <vector>

namespace editortest
{
// Stands in for the system's file dialog: records each request and answers
// with the file the test chose (a default File for "cancelled").
struct FakeChooser : FileChooserLauncher
{
    void launch (const Request& r, Callback callback) override
    {
        requests.push_back (r);
        callback (answer);
    }

    juce::File answer;
    std::vector<Request> requests;
};

// The processor and its kept editor as the host gets them.
struct EditorRig
{
    EditorRig() : editor (*testsupport::editorOf (processor)) {}

    Parameter* automatableParameter (int from = 0) const
    {
        for (int i = from; i < processor.parameterManager.getNumParameters(); ++i)
            if (auto* p = processor.parameterManager.getParameter (i); p != nullptr && p->isAutomatable())
                return p;
        return nullptr;
    }

    Tessaron processor;
    BasePluginEditor& editor;
};
} // namespace editortest
