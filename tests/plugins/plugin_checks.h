/* The result file of a test plugin that checks slot answers: define
 * ZORV_CHECK_FILE as its name before including this. Write appends one line
 * to it in the server's working folder; CHECK writes "FAIL <check>" for
 * every condition that does not hold, so a test reads the file and finds no
 * "FAIL". One plugin includes this once. */
#ifndef ZORV_PLUGIN_CHECKS_H
#define ZORV_PLUGIN_CHECKS_H

#include <stdio.h>

static FILE* g_pCheckFile;

static void Write(const char* text) {
    if (g_pCheckFile == NULL) {
        g_pCheckFile = fopen(ZORV_CHECK_FILE, "a");
    }
    if (g_pCheckFile != NULL) {
        fprintf(g_pCheckFile, "%s\n", text);
        fflush(g_pCheckFile);
    }
}

#define CHECK(condition)               \
    do {                               \
        if (!(condition)) {            \
            Write("FAIL " #condition); \
        }                              \
    } while (0)

#endif
