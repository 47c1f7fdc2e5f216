// Ports for test servers and clients, so that tests never contend for the
// default port or for each other's.
#pragma once

// A UDP port, outside the system's ephemeral range, that was free on every
// address a moment ago; -1 when none could be found.
int FindFreeUdpPort();
