// The plug-in module's only exported symbol. Compiled into each plug-in
// shared object (not into a library, where nothing would pull it in).
#include "plugin/VstWrapper.h"

extern "C" __attribute__ ((visibility ("default"))) vst::PluginRecord* VSTPluginMain (vst::HostCallback host)
{
    return VstWrapper::create (host);
}
