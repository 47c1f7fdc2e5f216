/*
 * Builds and parses the handshake datagrams without any state of its own: the functions work on a
 * caller's buffer through a WireWriter or a WireReader. IsOffline ties the first byte to a length
 * and a position of the magic; the readers skip those bytes without testing them, so it has to
 * pass first. Each reader takes the fields in the order its writer put them, and a field added on
 * one side only would shift all that follow.
 */
#include "transport/offline_messages.h"

#include <cstring>

#include "transport/wire_bytes.h"

namespace RakNet {

const unsigned char OfflineMessages::kMagic[kMagicBytes] = {
    0x00, 0xFF, 0xFF, 0x00, 0xFE, 0xFE, 0xFE, 0xFE, 0xFD, 0xFD, 0xFD, 0xFD, 0x12, 0x34, 0x56, 0x78};

namespace {

// The length test short-circuits the comparison, so memcmp does not read past the end of a
// truncated datagram.
bool MagicAt(const unsigned char* data, int length, int offset) {
    return length >= offset + OfflineMessages::kMagicBytes &&
           memcmp(data + offset, OfflineMessages::kMagic, OfflineMessages::kMagicBytes) == 0;
}

// Keeps the figure within 29 to 1492. Less the 28 header bytes that leaves 1 to 1464, which fits
// the caller's 1492-byte buffer.
int ClampMtu(int mtu) {
    if (mtu < OfflineMessages::kUdpIpOverhead + 1) {
        return OfflineMessages::kUdpIpOverhead + 1;
    }
    return mtu > MAXIMUM_MTU_SIZE ? MAXIMUM_MTU_SIZE : mtu;
}

}  // namespace

bool OfflineMessages::IsOffline(const unsigned char* data, int length) {
    if (length < 1) {
        return false;
    }
    switch (data[0]) {
        case ID_UNCONNECTED_PING:
        case ID_UNCONNECTED_PING_OPEN_CONNECTIONS:
        case ID_OUT_OF_BAND_INTERNAL:
            // The magic runs from 9 to 25, so a ping with nothing after it still passes.
            return length >= 25 && MagicAt(data, length, 9);
        case ID_UNCONNECTED_PONG:
            // The magic ends at 17 + 16 = 33 here, so MagicAt sets the effective minimum rather
            // than the 29.
            return length >= 29 && MagicAt(data, length, 17);
        case ID_OPEN_CONNECTION_REQUEST_1:
        case ID_OPEN_CONNECTION_REPLY_1:
        case ID_OPEN_CONNECTION_REQUEST_2:
        case ID_OPEN_CONNECTION_REPLY_2:
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_ALREADY_CONNECTED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_CONNECTION_BANNED:
        case ID_IP_RECENTLY_CONNECTED:
            // The magic ends at 17 and the other 8 bytes are the GUID of a rejection. A REQUEST_1
            // must be padded to at least 25 bytes to pass too.
            return length >= 25 && MagicAt(data, length, 1);
        case ID_INCOMPATIBLE_PROTOCOL_VERSION:
            // The version byte after the id moves the magic to 2, and 1 + 1 + 16 + 8 gives the
            // exact 26.
            return length == 26 && MagicAt(data, length, 2);
        default:
            return false;
    }
}

int OfflineMessages::WriteRequest1(unsigned char* out, int mtu) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(ID_OPEN_CONNECTION_REQUEST_1);
    w.Bytes(kMagic, kMagicBytes);
    w.U8(kProtocolVersion);
    // For an mtu of 576 this adds 576 - 28 - 18 = 530 zeros, 548 bytes in all. The datagram's size
    // is the only thing in it that tells the mtu.
    w.Zeros(ClampMtu(mtu) - kUdpIpOverhead - w.Length());
    return w.Length();
}

int OfflineMessages::WriteReply1(unsigned char* out, const RakNetGUID& server, int mtu) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(ID_OPEN_CONNECTION_REPLY_1);
    w.Bytes(kMagic, kMagicBytes);
    w.Guid(server);
    w.U8(0);  // no security
    w.U16(static_cast<uint32_t>(mtu));
    return w.Length();
}

int OfflineMessages::WriteRequest2(unsigned char* out, const SystemAddress& server, int mtu,
                                   const RakNetGUID& client) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(ID_OPEN_CONNECTION_REQUEST_2);
    w.Bytes(kMagic, kMagicBytes);
    w.Address(server);
    w.U16(static_cast<uint32_t>(mtu));
    w.Guid(client);
    return w.Length();
}

int OfflineMessages::WriteReply2(unsigned char* out, const RakNetGUID& server,
                                 const SystemAddress& client, int mtu) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(ID_OPEN_CONNECTION_REPLY_2);
    w.Bytes(kMagic, kMagicBytes);
    w.Guid(server);
    w.Address(client);
    w.U16(static_cast<uint32_t>(mtu));
    w.U8(0);  // the "security required" bit, clear, and its padding
    return w.Length();
}

int OfflineMessages::WriteRejection(unsigned char* out, unsigned char id,
                                    const RakNetGUID& server) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(id);
    w.Bytes(kMagic, kMagicBytes);
    w.Guid(server);
    return w.Length();
}

int OfflineMessages::WriteIncompatibleProtocol(unsigned char* out, const RakNetGUID& server) {
    WireWriter w(out, MAXIMUM_MTU_SIZE);
    w.U8(ID_INCOMPATIBLE_PROTOCOL_VERSION);
    w.U8(kProtocolVersion);
    w.Bytes(kMagic, kMagicBytes);
    w.Guid(server);
    return w.Length();
}

bool OfflineMessages::ReadReply1(const unsigned char* data, int length, RakNetGUID* server,
                                 int* mtu) {
    WireReader r(data, length);
    uint32_t security = 0, value = 0;
    // A reply that asks for security is refused like a short one. On false, mtu is untouched, but
    // server was already passed to the reader and must not be relied on.
    if (!r.Skip(1 + kMagicBytes) || !r.Guid(server) || !r.U8(&security) || security != 0 ||
        !r.U16(&value)) {
        return false;
    }
    *mtu = static_cast<int>(value);
    return true;
}

bool OfflineMessages::ReadRequest2(const unsigned char* data, int length, int* mtu,
                                   RakNetGUID* client) {
    WireReader r(data, length);
    uint32_t value = 0;
    // The address as the client addressed us is informational only.
    if (!r.Skip(1 + kMagicBytes + kSystemAddressBytes) || !r.U16(&value) || !r.Guid(client)) {
        return false;
    }
    *mtu = static_cast<int>(value);
    return true;
}

bool OfflineMessages::ReadReply2(const unsigned char* data, int length, RakNetGUID* server,
                                 int* mtu) {
    WireReader r(data, length);
    uint32_t value = 0;
    if (!r.Skip(1 + kMagicBytes) || !r.Guid(server) || !r.Skip(kSystemAddressBytes) ||
        !r.U16(&value)) {
        return false;
    }
    *mtu = static_cast<int>(value);
    return true;
}

// The first byte is read before any length check, so data must hold at least one byte. The GUID
// then starts at 1 + 16 = 17, or 2 + 16 = 18.
bool OfflineMessages::ReadRejectionGuid(const unsigned char* data, int length, RakNetGUID* server) {
    WireReader r(data, length);
    int offset = data[0] == ID_INCOMPATIBLE_PROTOCOL_VERSION ? 2 : 1;
    return r.Skip(offset + kMagicBytes) && r.Guid(server);
}

}  // namespace RakNet
