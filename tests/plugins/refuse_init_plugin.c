/* A plugin that loads but refuses the initialise event. */
#include "server/plugins/zorv_plugin_api.h"

static int32_t ZORV_CDECL OnServerInitialise(void) {
    return 0;
}

__attribute__((visibility("default"))) uint32_t ZORV_CDECL
ZorvPluginInit(PluginFunctionTable* functions, PluginCallbackTable* callbacks, PluginInfo* info) {
    (void)functions;
    (void)info;
    callbacks->OnServerInitialise = OnServerInitialise;
    return 1;
}
