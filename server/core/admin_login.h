// The admin's powers over the other players: the login, and the kick and ban
// that only a logged-in admin may use.
#pragma once

#include <cstdint>

class CPlayer;
class CServer;

// The login text keeps at most 127 bytes.
constexpr unsigned int kAdminLoginTextSize = 128;

// Compares the text with the admin password unless the guard refuses the
// attempt (the connection's or the address's failures, or those of all
// addresses together). Failures and the refusals they begin are logged,
// bounded per sender, with the player's name, slot and address, never with
// the text given.
void TryAdminLogin(CServer& server, CPlayer* sender, const char* text);
// From an admin only: the target slot is kicked (with a notice) or banned,
// and the log names both.
void AdminKick(CServer& server, CPlayer* sender, uint8_t target);
void AdminBan(CServer& server, CPlayer* sender, uint8_t target);
