// The handlers of the clients' sync messages (on foot 147, aiming 148) and of
// the messages that a player relays to its viewers (168, 169, 172, the shot
// report 173). The driver, passenger and unoccupied-vehicle syncs (149 to
// 151) come with vehicle entry.
#pragma once

class CNetwork;

void RegisterSyncHandlers(CNetwork* pNetwork);

void HandleOnFootSync(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);
void HandleAimSync(int playerIndex, int messageId, const unsigned char* payload,
                   unsigned int length);
void HandlePlayerRelayA(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandlePlayerRelayB(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandlePlayerRelayC(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandleShotReport(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);
