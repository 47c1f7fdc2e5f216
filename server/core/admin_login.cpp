#include "server/core/admin_login.h"

#include "base/line_limiter.h"
#include "server/core/server.h"
#include "server/net/admin_login_guard.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_calls.h"

namespace {

constexpr uint32_t kLoggedInColour = 0xFFFFFFFF;
constexpr uint32_t kFailedColour = 0xFFFFFF00;
constexpr unsigned int kAddressSize = 20;

bool PasswordMatches(const CServer& server, const char* text) {
    char password[sizeof(CServerSettings::m_szAdminPassword)];
    server.GetAdminPassword(password, sizeof(password));
    return AdminPasswordMatches(text, password);
}

// A sender's failures are bounded by the guard already; the limiter keeps a
// slot that many addresses reach in turn from writing more than its share.
void LogFailure(CServer& server, CPlayer* sender, const char* address, bool refusalStarts,
                bool sharedStarts) {
    CLineLimiter* limiter = server.GetLineLimiter();
    uint32_t now = server.GetTickTime();
    int slot = sender->GetId();
    CallLogMessageFrom(limiter, slot, LimitedLine::AdminLoginFailed, now,
                       "Admin login failed for player '%s' (%d) from %s.", sender->GetName(), slot,
                       address);
    if (refusalStarts) {
        CallLogMessageFrom(
            limiter, slot, LimitedLine::AdminLoginRefused, now,
            "Admin logins from player '%s' (%d) at %s are refused for 60 seconds after %u "
            "failures.",
            sender->GetName(), slot, address, kAdminLoginFailureLimit);
    }
    if (sharedStarts) {
        CallLogMessageFrom(limiter, slot, LimitedLine::AdminLoginRefused, now,
                           "Admin logins from addresses that have not logged in as admin before "
                           "are refused for 60 seconds after %u failures from all of them.",
                           kAdminLoginSharedFailureLimit);
    }
}

// A target slot without a player is still kicked or banned: it may hold a
// connection that has not joined. A line that removes a player is bounded
// by the players there are; one that removes nobody can be repeated at will
// and is bounded per admin.
void LogAdminAction(CServer& server, CPlayer* sender, const char* action, uint8_t target) {
    CPlayer* player = server.GetPlayerPool()->Get(target);
    if (player != nullptr && !player->IsMarkedForDeletion()) {
        CallLogMessage("Admin '%s' (%d) %s player '%s' (%d).", sender->GetName(), sender->GetId(),
                       action, player->GetName(), target);
        return;
    }
    CLineLimiter* limiter = server.GetLineLimiter();
    uint32_t now = server.GetTickTime();
    if (player != nullptr) {
        CallLogMessageFrom(limiter, sender->GetId(), LimitedLine::AdminActionOnNobody, now,
                           "Admin '%s' (%d) %s player '%s' (%d).", sender->GetName(),
                           sender->GetId(), action, player->GetName(), target);
    } else {
        CallLogMessageFrom(limiter, sender->GetId(), LimitedLine::AdminActionOnNobody, now,
                           "Admin '%s' (%d) %s connection %d.", sender->GetName(), sender->GetId(),
                           action, target);
    }
}

}  // namespace

void TryAdminLogin(CServer& server, CPlayer* sender, const char* text) {
    CAdminLoginGuard* guard = server.GetAdminLoginGuard();
    uint32_t now = server.GetTickTime();
    uint32_t ip = server.GetNetwork()->GetPlayerIP(sender->GetId());
    char address[kAddressSize];
    sender->GetIPString(address, sizeof(address));
    // While refused, the text is not compared and nothing is logged: a
    // refusal is logged when it begins, so a flood of attempts cannot flood
    // the log.
    bool refused = guard->IsRefused(sender->GetId(), sender->GetKey(), ip, now);
    if (!refused && PasswordMatches(server, text)) {
        guard->RecordLogin(ip, now);
        sender->SetAdmin(true);
        server.SendClientMessagePacket(sender, kLoggedInColour, "*> Logged in as an admin. <*");
        return;
    }
    if (!refused) {
        bool sharedStarts = false;
        bool refusalStarts =
            guard->RecordFailure(sender->GetId(), sender->GetKey(), ip, now, &sharedStarts);
        LogFailure(server, sender, address, refusalStarts, sharedStarts);
    }
    // A failed attempt leaves an earlier login in place.
    server.SendClientMessagePacket(sender, kFailedColour, "*> Failed to log in as an admin. <*");
}

void AdminKick(CServer& server, CPlayer* sender, uint8_t target) {
    if (!sender->IsAdmin()) {
        return;
    }
    LogAdminAction(server, sender, "kicked", target);
    server.KickPlayer(target, false);
}

void AdminBan(CServer& server, CPlayer* sender, uint8_t target) {
    if (!sender->IsAdmin()) {
        return;
    }
    LogAdminAction(server, sender, "banned", target);
    server.BanPlayer(target);
}
