// A host plug-in's entry: the one exported function the host calls. Built once for each of the three plug-ins with
// TREVIX_PLUGIN_KIND naming its kind (PLUGIN_KIND_EDIT, PLUGIN_KIND_CHROMA or PLUGIN_KIND_INOUT).
#include "Plugins/Shared/PlugInApp.h"

namespace
{
CMFCPlugInApp theApp(TREVIX_PLUGIN_KIND);
} // namespace

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t selector, FilterRecord* record,
                                                                  intptr_t* data, int16_t* result)
{
    theApp.Run(selector, record, data, result);
}
