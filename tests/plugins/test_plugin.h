/* What every test plugin shares: the entry point's declaration, and the
 * filling of every callback entry with the plugin's Cb<entry name> functions
 * (for plugins that define one function per entry). */
#ifndef ZORV_TEST_PLUGIN_H
#define ZORV_TEST_PLUGIN_H

#include "server/plugins/zorv_plugin_api.h"

/* The exported entry point; its body follows the macro. */
#define ZORV_TEST_PLUGIN_ENTRY                                                 \
    __attribute__((visibility("default"))) uint32_t ZORV_CDECL ZorvPluginInit( \
        PluginFunctionTable* functions, PluginCallbackTable* callbacks, PluginInfo* info)

/* Inside ZorvPluginInit: points each of the 45 entries at Cb<entry name>. */
#define ZORV_TEST_SET_CALLBACK(index, result, name, params) callbacks->name = Cb##name;
#define ZORV_TEST_SET_EVERY_CALLBACK() ZORV_PLUGIN_CALLBACKS(ZORV_TEST_SET_CALLBACK)

#endif
