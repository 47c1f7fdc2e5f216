// Makes written files survive a power cut.
#pragma once

#include <cstdio>

// Flushes the stream and asks the system to put the file's data on disk;
// false when either fails.
bool PlatformSyncFile(FILE* file);

// Puts the folder's entries on disk, so that a file created or renamed in
// it is there after a power cut; false on failure.
bool PlatformSyncFolder(const char* path);
