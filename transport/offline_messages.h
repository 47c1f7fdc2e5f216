// The datagrams a peer exchanges outside any connection: the four-step
// open-connection exchange and the rejection replies. Each writer fills a
// caller's buffer (at least MAXIMUM_MTU_SIZE bytes) and answers its length.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

class OfflineMessages {
public:
    static const int kMagicBytes = 16;
    static const unsigned char kMagic[kMagicBytes];
    static const unsigned char kProtocolVersion = 6;
    // Header bytes of UDP over IPv4 that every MTU figure includes.
    static const int kUdpIpOverhead = 28;
    static const int kDefaultMtu = 576;
    static const int kRejectionBytes = 25;

    // True when the first byte, the length and the magic at its offset mark
    // the datagram as one of the offline kinds (which never reach a
    // connection's reliability layer).
    static bool IsOffline(const unsigned char* data, int length);

    // REQUEST_1 padded with zeros to mtu - 28 bytes.
    static int WriteRequest1(unsigned char* out, int mtu);
    static int WriteReply1(unsigned char* out, const RakNetGUID& server, int mtu);
    static int WriteRequest2(unsigned char* out, const SystemAddress& server, int mtu,
                             const RakNetGUID& client);
    static int WriteReply2(unsigned char* out, const RakNetGUID& server,
                           const SystemAddress& client, int mtu);
    // ID_CONNECTION_BANNED, ID_NO_FREE_INCOMING_CONNECTIONS,
    // ID_ALREADY_CONNECTED, ID_IP_RECENTLY_CONNECTED: id, magic, GUID.
    static int WriteRejection(unsigned char* out, unsigned char id, const RakNetGUID& server);
    static int WriteIncompatibleProtocol(unsigned char* out, const RakNetGUID& server);

    // Readers answer false for a datagram too short for its fields.
    static bool ReadReply1(const unsigned char* data, int length, RakNetGUID* server, int* mtu);
    static bool ReadRequest2(const unsigned char* data, int length, int* mtu, RakNetGUID* client);
    static bool ReadReply2(const unsigned char* data, int length, RakNetGUID* server, int* mtu);
    // The GUID of a rejection (at offset 17, or 18 for the protocol reply).
    static bool ReadRejectionGuid(const unsigned char* data, int length, RakNetGUID* server);
};

}  // namespace RakNet
