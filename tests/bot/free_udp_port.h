// Ports for test servers and clients, so that tests never contend for the
// default port or for each other's.
#pragma once

// A UDP port on 127.0.0.1 that was free a moment ago; -1 when none could be
// found.
int FindFreeUdpPort();
