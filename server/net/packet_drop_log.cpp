/*
 * Writes dropped-packet lines through one limiter shared by all callers, so a burst from one slot
 * also uses up the lines of the others.
 */
#include "server/net/packet_drop_log.h"

#include "platform/ticks.h"
#include "server/core/plugin_calls.h"
#include "server/net/log_rate_limiter.h"

namespace {

const uint32_t DROP_LINES_PER_WINDOW = 10;
const uint32_t DROP_WINDOW_MS = 1000;

CLogRateLimiter g_DropLogLimiter(DROP_LINES_PER_WINDOW, DROP_WINDOW_MS);

}  // namespace

void LogDroppedPacket(int playerIndex, int id, const char* reason) {
    if (!g_DropLogLimiter.Allow(PlatformGetTickCount())) {
        return;
    }
    uint32_t nSuppressed = g_DropLogLimiter.TakeSuppressedCount();
    if (nSuppressed > 0) {
        // Written under the same permission as the line below, so one allowed call can log two
        // lines.
        CallLogMessage("Dropped %u more packets without logging them.", nSuppressed);
    }
    CallLogMessage("Dropped packet from ID %d (message %d): %s.", playerIndex, id,
                   reason ? reason : "no reason");
}
