/* A plugin that refuses every incoming connection whose name begins with
 * "Refused" and records, one line each to "incoming.txt", the name, password
 * and address that each incoming-connection event carried. */
#include <stdio.h>
#include <string.h>

#include "tests/plugins/test_plugin.h"

static int32_t ZORV_CDECL OnIncomingConnection(const char* name, const char* password,
                                               const char* address) {
    FILE* file = fopen("incoming.txt", "a");
    if (file != NULL) {
        fprintf(file, "%s|%s|%s\n", name, password, address);
        fclose(file);
    }
    return strncmp(name, "Refused", 7) == 0 ? 0 : 1;
}

ZORV_TEST_PLUGIN_ENTRY {
    (void)functions;
    (void)info;
    callbacks->OnIncomingConnection = OnIncomingConnection;
    return 1;
}
