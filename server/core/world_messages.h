// Ids of the world-wide settings messages and the one send path they share.
#pragma once

#include <cstdint>

namespace RakNet {
class BitStream;
}
class CPlayer;

constexpr int MSG_WORLD_SETTINGS_UPDATE = 170;
constexpr int MSG_CLOCK_UPDATE = 171;
constexpr int MSG_EXTRA_SETTINGS_UPDATE = 172;
constexpr int MSG_SERVER_NAME_UPDATE = 173;
constexpr int MSG_SERVER_WELCOME = 174;
constexpr int MSG_CLIENT_MESSAGE = 202;
constexpr int MSG_GAME_MESSAGE = 203;

constexpr unsigned int kWelcomeDigestSize = 20;

// To the player's slot, or to every connection (joined or not) for null,
// with the message's reliability from the catalogue.
void SendWorldMessage(CPlayer* player, RakNet::BitStream* bs, int id);
