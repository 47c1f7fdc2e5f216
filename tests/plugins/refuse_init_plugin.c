/* A plugin that loads but refuses the initialise event. */
#include "tests/plugins/test_plugin.h"

static int32_t ZORV_CDECL OnServerInitialise(void) {
    return 0;
}

ZORV_TEST_PLUGIN_ENTRY {
    (void)functions;
    (void)info;
    callbacks->OnServerInitialise = OnServerInitialise;
    return 1;
}
