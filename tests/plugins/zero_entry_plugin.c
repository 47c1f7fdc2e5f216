/* A plugin whose entry point refuses to run. */
#include "server/plugins/zorv_plugin_api.h"

__attribute__((visibility("default"))) uint32_t ZORV_CDECL
ZorvPluginInit(PluginFunctionTable* functions, PluginCallbackTable* callbacks, PluginInfo* info) {
    (void)functions;
    (void)callbacks;
    (void)info;
    return 0;
}
