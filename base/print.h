// Console and log output. Every line of the server's own goes through Print,
// which writes it to the console and to "server_log.txt"; the few lines that
// go to the console only use ConsolePrint.
#pragma once

#include <cstdio>

// The log stream, "server_log.txt" opened for appending by main; null when it
// could not be opened, and the server then prints to the console only.
extern FILE* g_pLogFile;

// Formats into a 512-byte buffer (longer output is cut at 511 characters),
// then writes the text and a line break to the console and, when the log is
// open, to the log. The log is flushed after every line so that nothing
// already printed is lost if the process is killed.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes to the console only, exactly as formatted (no line break added).
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
