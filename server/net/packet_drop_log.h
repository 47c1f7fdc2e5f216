#pragma once

// The one path by which a dropped client packet is logged, with the sender's
// slot, the id (-1 when none could be read) and the reason. At most a few
// lines per second are written; the count of those left out is reported with
// the next line that is.
void LogDroppedPacket(int playerIndex, int id, const char* reason);
