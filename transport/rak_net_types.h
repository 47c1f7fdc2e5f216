// Vocabulary types of the transport library: addresses, packets, priorities,
// reliabilities and the message identifiers the library itself uses. The
// names follow the network library whose API the server is written against,
// so that the server's code reads the same over this replacement.
#pragma once

#include <cstddef>
#include <cstdint>

namespace RakNet {

// Width of every time field on the wire. The game's clients speak the
// 32-bit-time form of the protocol; keep this the single switch.
#ifndef ZORV_TRANSPORT_TIME_BITS
#define ZORV_TRANSPORT_TIME_BITS 32
#endif
#if ZORV_TRANSPORT_TIME_BITS == 32
typedef uint32_t Time;
#else
typedef uint64_t Time;
#endif
typedef uint64_t TimeUS;
typedef uint32_t TimeMS;

// Message identifiers (first byte of a message), only those the transport and
// its users name. The numbering has no gaps up to ID_USER_PACKET_ENUM.
enum DefaultMessageIDTypes : unsigned char {
    ID_CONNECTED_PING = 0,
    ID_UNCONNECTED_PING = 1,
    ID_UNCONNECTED_PING_OPEN_CONNECTIONS = 2,
    ID_CONNECTED_PONG = 3,
    ID_DETECT_LOST_CONNECTIONS = 4,
    ID_OPEN_CONNECTION_REQUEST_1 = 5,
    ID_OPEN_CONNECTION_REPLY_1 = 6,
    ID_OPEN_CONNECTION_REQUEST_2 = 7,
    ID_OPEN_CONNECTION_REPLY_2 = 8,
    ID_CONNECTION_REQUEST = 9,
    ID_REMOTE_SYSTEM_REQUIRES_PUBLIC_KEY = 10,
    ID_OUR_SYSTEM_REQUIRES_SECURITY = 11,
    ID_PUBLIC_KEY_MISMATCH = 12,
    ID_OUT_OF_BAND_INTERNAL = 13,
    ID_SND_RECEIPT_ACKED = 14,
    ID_SND_RECEIPT_LOSS = 15,
    ID_CONNECTION_REQUEST_ACCEPTED = 16,
    ID_CONNECTION_ATTEMPT_FAILED = 17,
    ID_ALREADY_CONNECTED = 18,
    ID_NEW_INCOMING_CONNECTION = 19,
    ID_NO_FREE_INCOMING_CONNECTIONS = 20,
    ID_DISCONNECTION_NOTIFICATION = 21,
    ID_CONNECTION_LOST = 22,
    ID_CONNECTION_BANNED = 23,
    ID_INVALID_PASSWORD = 24,
    ID_INCOMPATIBLE_PROTOCOL_VERSION = 25,
    ID_IP_RECENTLY_CONNECTED = 26,
    ID_TIMESTAMP = 27,
    ID_UNCONNECTED_PONG = 28,
    ID_ADVERTISE_SYSTEM = 29,
    ID_DOWNLOAD_PROGRESS = 30,
    ID_FILE_LIST_TRANSFER_HEADER = 34,
    ID_FILE_LIST_TRANSFER_FILE = 35,
    ID_FILE_LIST_REFERENCE_PUSH_ACK = 36,
    ID_FILE_LIST_REFERENCE_PUSH = 75,
    ID_USER_PACKET_ENUM = 134,
};

enum PacketPriority {
    IMMEDIATE_PRIORITY = 0,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
    NUMBER_OF_PRIORITIES
};

// Values as they travel in the 3-bit reliability field of a message header.
enum PacketReliability {
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED,
    RELIABLE,
    RELIABLE_ORDERED,
    RELIABLE_SEQUENCED,
    UNRELIABLE_WITH_ACK_RECEIPT,
    RELIABLE_WITH_ACK_RECEIPT,
    RELIABLE_ORDERED_WITH_ACK_RECEIPT,
    NUMBER_OF_RELIABILITIES
};

const int NUMBER_OF_ORDERED_STREAMS = 32;
const int MAXIMUM_MTU_SIZE = 1492;

// The 3-byte integer of message headers and range lists (little-endian on
// the wire, unlike every other multi-byte field).
struct uint24_t {
    uint32_t val = 0;
    uint24_t() = default;
    uint24_t(uint32_t v) : val(v & 0xFFFFFFu) {}
    operator uint32_t() const { return val; }
};

// An IPv4 endpoint. `address` holds the address in network byte order (the
// first octet of the dotted form in the lowest-addressed byte), `port` is in
// host order. `systemIndex` caches the connection slot, or 0xFFFF for none.
struct SystemAddress {
    uint32_t address = 0;
    uint16_t port = 0;
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(const char* host, uint16_t hostPort);

    // The text form, held by value: it reads as a "const char*" for as long
    // as the value lives.
    struct Text {
        char text[32];
        operator const char*() const { return text; }
    };
    // "a.b.c.d", or "a.b.c.d|port" when withPort is set.
    Text ToString(bool withPort = true, char separator = '|') const;
    void ToString(bool withPort, char* out, size_t outSize, char separator = '|') const;
    // Parses "a.b.c.d" (or "localhost"); false leaves the address unassigned.
    bool FromString(const char* host, uint16_t hostPort = 0);
    uint16_t GetPort() const { return port; }
    void SetPortHostOrder(uint16_t p) { port = p; }
    bool IsUnassigned() const { return address == 0 && port == 0; }

    bool operator==(const SystemAddress& o) const { return address == o.address && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const {
        return address < o.address || (address == o.address && port < o.port);
    }
};

// A connection slot and the address of the connection a message is meant
// for, so that a slot taken over by another connection is not sent to.
struct SlotTarget {
    uint16_t slot = 0;
    SystemAddress address;
};

struct RakNetGUID {
    uint64_t g = ~0ull;
    uint16_t systemIndex = 0xFFFF;
    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t v) : g(v) {}
    bool operator==(const RakNetGUID& o) const { return g == o.g; }
    bool operator!=(const RakNetGUID& o) const { return g != o.g; }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// A target of Send/CloseConnection: an address or a GUID.
struct AddressOrGUID {
    SystemAddress systemAddress;
    RakNetGUID rakNetGuid;
    AddressOrGUID() = default;
    AddressOrGUID(const SystemAddress& a) : systemAddress(a) {}
    AddressOrGUID(const RakNetGUID& g) : rakNetGuid(g) {}
    bool IsUndefined() const {
        return systemAddress.IsUnassigned() && rakNetGuid == UNASSIGNED_RAKNET_GUID;
    }
};

// A received message or a local notification, owned by the peer until it is
// handed back with DeallocatePacket.
struct Packet {
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0;  // bytes
    uint32_t bitSize = 0;     // bits
    unsigned char* data = nullptr;
    bool deleteData = true;
    bool wasGeneratedLocally = false;
};

struct SocketDescriptor {
    unsigned short port = 0;
    char hostAddress[32] = {0};  // "" for every local address
    SocketDescriptor() = default;
    SocketDescriptor(unsigned short p, const char* host);
};

enum StartupResult {
    RAKNET_STARTED = 0,
    RAKNET_ALREADY_STARTED,
    INVALID_SOCKET_DESCRIPTORS,
    INVALID_MAX_CONNECTIONS,
    SOCKET_FAMILY_NOT_SUPPORTED,
    SOCKET_PORT_ALREADY_IN_USE,
    SOCKET_FAILED_TO_BIND,
    SOCKET_FAILED_TEST_SEND,
    PORT_CANNOT_BE_ZERO,
    FAILED_TO_CREATE_NETWORK_THREAD,
    COULD_NOT_GENERATE_GUID,
    STARTUP_OTHER_FAILURE
};

enum ConnectionAttemptResult {
    CONNECTION_ATTEMPT_STARTED = 0,
    INVALID_PARAMETER,
    CANNOT_RESOLVE_DOMAIN_NAME,
    ALREADY_CONNECTED_TO_ENDPOINT,
    CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS,
    SECURITY_INITIALIZATION_FAILED
};

enum ConnectionState {
    IS_PENDING,
    IS_CONNECTING,
    IS_CONNECTED,
    IS_DISCONNECTING,
    IS_SILENTLY_DISCONNECTING,
    IS_DISCONNECTED,
    IS_NOT_CONNECTED
};

// What the incoming-datagram hook sees: one datagram as read from the
// socket, before the peer looks at it. Valid only during the call.
class RakPeerInterface;

struct RNS2RecvStruct {
    unsigned char data[MAXIMUM_MTU_SIZE];
    int bytesRead = 0;
    SystemAddress systemAddress;
    TimeUS timeRead = 0;
    // The peer that read it: a hook replies through its SendOffline.
    RakPeerInterface* receiver = nullptr;
    // The context the hook was installed with; it may read null while the
    // hook is being taken away.
    void* hookContext = nullptr;
};

// Answer true to let the peer process the datagram, false to drop it.
typedef bool (*IncomingDatagramEventHandler)(RNS2RecvStruct*);

// Monotonic clocks, counting from the first call in the process.
TimeUS GetTimeUS();
Time GetTime();
TimeMS GetTimeMS();

}  // namespace RakNet
