// The handlers of the clients' sync messages (on foot 147, aiming 148, driver
// 149, passenger 150) and of the messages that a player relays to its
// viewers (168, 169, 172, the shot report 173). The unoccupied vehicle's
// sync (151) is with the seat handlers.
#pragma once

class CNetwork;

void RegisterSyncHandlers(CNetwork* pNetwork);

void HandleOnFootSync(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);
void HandleAimSync(int playerIndex, int messageId, const unsigned char* payload,
                   unsigned int length);
void HandleDriverSync(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);
void HandlePassengerSync(int playerIndex, int messageId, const unsigned char* payload,
                         unsigned int length);
void HandlePlayerRelayA(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandlePlayerRelayB(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandlePlayerRelayC(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length);
void HandleShotReport(int playerIndex, int messageId, const unsigned char* payload,
                      unsigned int length);
