#pragma once

#include <string>

// Runs one of the scenarios whose host answers the plug-in's calls in its own
// way (HostCallbackScenarios.cpp) on the module at path: the process's exit
// status, or -1 for a scenario it does not know. Some end the process.
int runHostCallbackScenario (const std::string& scenario, const char* path);
