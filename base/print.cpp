/*
 * Formats text for the console and the log; Print builds the line once, so both get the same text,
 * while ConsolePrint formats straight to stdout.
 */
#include "base/print.h"

#include <cstdarg>

FILE* g_pLogFile = nullptr;

void Print(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    fputs(line, stdout);
    fputc('\n', stdout);
    if (g_pLogFile != nullptr) {
        fputs(line, g_pLogFile);
        fputc('\n', g_pLogFile);
        fflush(g_pLogFile);
    }
}

void ConsolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}
