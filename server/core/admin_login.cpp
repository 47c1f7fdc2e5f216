/*
 * Checks admin logins and carries out the kicks and bans of logged-in admins. A login first asks
 * the guard, which is keyed by slot, player key and address; only when it does not refuse is the
 * password compared, and a mismatch is recorded there and logged. Kick and ban test the admin
 * flag, write the log line and then act on the target slot.
 */
#include "server/core/admin_login.h"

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

bool PasswordMatches(const char* text) {
    // Sized from the settings field itself, so the buffer follows if that field grows.
    char password[sizeof(CServerSettings::m_szAdminPassword)];
    g_pServer->GetAdminPassword(password, sizeof(password));
    return AdminPasswordMatches(text, password);
}

void LogFailure(CPlayer* sender, const char* address, bool refusalStarts) {
    CallLogMessage("Admin login failed for player '%s' (%d) from %s.", sender->GetName(),
                   sender->GetId(), address);
    // refusalStarts is the guard's answer to recording this failure; the second line is written
    // only when it is true.
    if (refusalStarts) {
        CallLogMessage(
            "Admin logins from player '%s' (%d) at %s are refused for 60 seconds after %u "
            "failures.",
            sender->GetName(), sender->GetId(), address, kAdminLoginFailureLimit);
    }
}

// A target slot without a player is still kicked or banned: it may hold a
// connection that has not joined.
void LogAdminAction(CPlayer* sender, const char* action, uint8_t target) {
    CPlayer* player = g_pServer->GetPlayerPool()->Get(target);
    if (player != nullptr) {
        CallLogMessage("Admin '%s' (%d) %s player '%s' (%d).", sender->GetName(), sender->GetId(),
                       action, player->GetName(), target);
    } else {
        CallLogMessage("Admin '%s' (%d) %s connection %d.", sender->GetName(), sender->GetId(),
                       action, target);
    }
}

}  // namespace

void TryAdminLogin(CPlayer* sender, const char* text) {
    CAdminLoginGuard* guard = g_pServer->GetAdminLoginGuard();
    uint32_t now = g_pServer->GetTickTime();
    uint32_t ip = g_pNetwork->GetPlayerIP(sender->GetId());
    char address[kAddressSize];
    sender->GetIPString(address, sizeof(address));
    // While refused, the text is not compared; the refusal was logged when
    // it began, so a flood of attempts cannot flood the log.
    bool refused = guard->IsRefused(sender->GetId(), sender->GetKey(), ip, now);
    // The refusal is tested first, so even the right password fails while it lasts. The player
    // then sees the same message as for a wrong one.
    if (!refused && PasswordMatches(text)) {
        sender->SetAdmin(true);
        CServer::SendClientMessagePacket(sender, kLoggedInColour, "*> Logged in as an admin. <*");
        return;
    }
    if (!refused) {
        // RecordFailure runs as an argument, so the failure is counted before LogFailure writes
        // anything.
        LogFailure(sender, address,
                   guard->RecordFailure(sender->GetId(), sender->GetKey(), ip, now));
    }
    // A failed attempt leaves an earlier login in place.
    CServer::SendClientMessagePacket(sender, kFailedColour, "*> Failed to log in as an admin. <*");
}

void AdminKick(CPlayer* sender, uint8_t target) {
    // A request from a player who is not an admin is dropped without a reply or a log line.
    if (!sender->IsAdmin()) {
        return;
    }
    LogAdminAction(sender, "kicked", target);
    g_pServer->KickPlayer(target, false);
}

void AdminBan(CPlayer* sender, uint8_t target) {
    if (!sender->IsAdmin()) {
        return;
    }
    // Logged before the ban, because BanPlayer deletes the player from the pool and the name could
    // no longer be looked up.
    LogAdminAction(sender, "banned", target);
    g_pServer->BanPlayer(target);
}
