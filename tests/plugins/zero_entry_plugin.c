/* A plugin whose entry point refuses to run. */
#include "tests/plugins/test_plugin.h"

ZORV_TEST_PLUGIN_ENTRY {
    (void)functions;
    (void)callbacks;
    (void)info;
    return 0;
}
