/*
 * Wraps dlopen, dlsym and dlclose and keeps the outcome in a code and a text for each thread.
 * Calls that reach the loader first drop any stale dlerror message, then record a failure or clear
 * the record, so the two getters describe what happened on the calling thread only.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <cstring>

namespace {

thread_local uint32_t t_lastError = LIBRARY_ERROR_NONE;
thread_local char t_lastErrorText[512] = "";

void SetLastError(uint32_t code) {
    t_lastError = code;
    // dlerror hands out the pending message and clears it, so it is read just once here. It
    // answers null when nothing is pending, which becomes "" for the copy below.
    const char* text = dlerror();
    if (text == nullptr) {
        text = "";
    }
    // strncpy writes no terminator when the text fills all 511 bytes, hence the explicit one.
    strncpy(t_lastErrorText, text, sizeof(t_lastErrorText) - 1);
    t_lastErrorText[sizeof(t_lastErrorText) - 1] = '\0';
}

void ClearLastError() {
    t_lastError = LIBRARY_ERROR_NONE;
    t_lastErrorText[0] = '\0';
}

}  // namespace

LibraryHandle PlatformLoadLibrary(const char* path) {
    if (path == nullptr) {
        SetLastError(LIBRARY_ERROR_LOAD_FAILED);
        return nullptr;
    }
    dlerror();
    // Resolve every symbol now so a broken plugin fails here, not mid-game;
    // keep its symbols local so plugins cannot clash with each other.
    LibraryHandle library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SetLastError(LIBRARY_ERROR_LOAD_FAILED);
        return nullptr;
    }
    ClearLastError();
    return library;
}

void* PlatformGetProcAddress(LibraryHandle library, const char* name) {
    if (library == nullptr || name == nullptr) {
        SetLastError(LIBRARY_ERROR_SYMBOL_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(library, name);
    // A symbol may legitimately be null; only dlerror tells a failure apart.
    const char* failure = dlerror();
    if (symbol == nullptr && failure != nullptr) {
        // Stored by hand instead of through SetLastError: the dlerror call above already took the
        // message, so a second call would find none and the text would be lost.
        t_lastError = LIBRARY_ERROR_SYMBOL_NOT_FOUND;
        strncpy(t_lastErrorText, failure, sizeof(t_lastErrorText) - 1);
        t_lastErrorText[sizeof(t_lastErrorText) - 1] = '\0';
        return nullptr;
    }
    ClearLastError();
    return symbol;
}

bool PlatformFreeLibrary(LibraryHandle library) {
    if (library == nullptr) {
        return false;
    }
    dlerror();
    if (dlclose(library) != 0) {
        SetLastError(LIBRARY_ERROR_LOAD_FAILED);
        return false;
    }
    ClearLastError();
    return true;
}

uint32_t PlatformGetLastError() {
    return t_lastError;
}

// The pointer leads into this thread's buffer, which later calls on the thread overwrite; copy the
// text to keep it.
const char* PlatformGetLastErrorText() {
    return t_lastErrorText;
}
