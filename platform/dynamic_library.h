// Loading of native libraries (the plugins). The error code and text of the
// last failure are kept per thread, as the system loader's last error is.
#pragma once

#include <cstdint>

typedef void* LibraryHandle;

// Codes of PlatformGetLastError, numbered as the original loader numbered
// them, since the plugin loader prints them.
enum : uint32_t {
    LIBRARY_ERROR_NONE = 0,
    LIBRARY_ERROR_LOAD_FAILED = 126,       // the library could not be loaded
    LIBRARY_ERROR_SYMBOL_NOT_FOUND = 127,  // the library lacks the symbol
};

// Loads the library at path (relative to the working directory when it holds
// no leading "/"); null on failure.
LibraryHandle PlatformLoadLibrary(const char* path);

// The address of an exported symbol; null when the library lacks it.
void* PlatformGetProcAddress(LibraryHandle library, const char* name);

// Answers false when the library could not be freed.
bool PlatformFreeLibrary(LibraryHandle library);

// Code of the last failure on this thread; 0 after a success.
uint32_t PlatformGetLastError();

// The loader's own description of the last failure on this thread; "" when
// there was none.
const char* PlatformGetLastErrorText();
