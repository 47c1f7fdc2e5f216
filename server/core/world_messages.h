// The one send path of the world-wide settings messages.
#pragma once

class COutgoingMessage;
class CPlayer;

constexpr unsigned int kWelcomeDigestSize = 20;

// To the player's slot, or to every connection (joined or not) for null.
void SendWorldMessage(CPlayer* player, const COutgoingMessage& message);
