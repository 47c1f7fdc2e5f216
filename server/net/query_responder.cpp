/*
 * Answers server-browser queries straight from the game socket, ahead of the transport's own
 * handling of the datagram. DatagramHook unpacks what the transport received and passes it to
 * ProcessDatagram, which checks the form, then the reply budget, and only then copies the snapshot
 * and has BuildQueryReply write the reply. The snapshot is the state shared between threads:
 * SetSnapshot replaces it and the readers here look at it, each under the same mutex. The reply
 * builders work on a private copy and need no lock.
 */
#include "server/net/query_responder.h"

#include <cstring>

#include "platform/ticks.h"
#include "transport/rak_peer_interface.h"

namespace {

const char QUERY_MAGIC[4] = {'Z', 'O', 'R', 'V'};
const char REPLY_MAGIC[4] = {'R', 'V', '0', '4'};
const uint32_t OPCODE_OFFSET = 10;
const uint32_t REPLY_VERSION_FIELD = 12;

// Looks at no more than limit bytes, so a text without a terminator is cut there instead of being
// read past its field.
size_t BoundedLength(const char* text, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n] != '\0') {
        n++;
    }
    return n;
}

// Like the other Put helpers, returns the position after what it wrote, so calls chain. Low byte
// first: 300 goes out as 2C 01.
uint8_t* PutU16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    return out + 2;
}

uint8_t* PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    return out + 4;
}

// A u32 length and the text's bytes, at most limit of them.
uint8_t* PutText32(uint8_t* out, const char* text, size_t limit) {
    size_t n = BoundedLength(text, limit);
    out = PutU32(out, static_cast<uint32_t>(n));
    std::memcpy(out, text, n);
    return out + n;
}

// Reads request bytes 4 to 10 unchecked, so the caller must have made sure of QUERY_MIN_LENGTH.
// The copied bytes include the opcode.
uint8_t* PutHead(uint8_t* out, const uint8_t* request) {
    std::memcpy(out, REPLY_MAGIC, sizeof(REPLY_MAGIC));
    std::memcpy(out + 4, request + 4, QUERY_HEAD_LENGTH - 4);
    return out + QUERY_HEAD_LENGTH;
}

uint32_t BuildInfoReply(const QueryInfoSnapshot& s, const uint8_t* request, uint8_t* out) {
    uint8_t* p = PutHead(out, request);
    // The version field has a fixed width: clearing it first pads a short version with zeros, and
    // copying at most 11 characters leaves at least one zero at the end.
    std::memset(p, 0, REPLY_VERSION_FIELD);
    std::memcpy(p, s.szVersion, BoundedLength(s.szVersion, REPLY_VERSION_FIELD - 1));
    p += REPLY_VERSION_FIELD;
    *p++ = s.bPassword ? 1 : 0;
    p = PutU16(p, s.nPlayerCount);
    p = PutU16(p, s.nMaxPlayers);
    p = PutText32(p, s.szServerName, QueryInfoSnapshot::SERVER_NAME_SIZE - 1);
    p = PutText32(p, s.szGameMode, QueryInfoSnapshot::TEXT_SIZE - 1);
    p = PutText32(p, s.szMapName, QueryInfoSnapshot::TEXT_SIZE - 1);
    return static_cast<uint32_t>(p - out);
}

uint32_t BuildPlayersReply(const QueryInfoSnapshot& s, const uint8_t* request, uint8_t* out) {
    uint8_t* p = PutHead(out, request);
    p = PutU16(p, s.nPlayerCount);
    for (int slot = 0; slot < QueryInfoSnapshot::MAX_PLAYERS; slot++) {
        // Empty slots are left out and no slot number is sent, so names follow each other in slot
        // order. A player with an empty name still takes one zero length byte.
        if (!s.abPlayerPresent[slot]) {
            continue;
        }
        size_t n = BoundedLength(s.aszPlayerNames[slot], QueryInfoSnapshot::PLAYER_NAME_SIZE - 1);
        *p++ = static_cast<uint8_t>(n);
        std::memcpy(p, s.aszPlayerNames[slot], n);
        p += n;
    }
    return static_cast<uint32_t>(p - out);
}

bool IsQuery(const uint8_t* data, uint32_t length) {
    return data && length >= QUERY_MIN_LENGTH &&
           std::memcmp(data, QUERY_MAGIC, sizeof(QUERY_MAGIC)) == 0;
}

// Whether the request is one this server answers, before any reply is built.
bool IsAnswerable(const uint8_t* data, uint32_t length) {
    // Must come first: it guarantees that the opcode byte exists.
    if (!IsQuery(data, length)) {
        return false;
    }
    uint8_t opcode = data[OPCODE_OFFSET];
    // The echo needs its exact length because the reply copies that many bytes from the request.
    // The other two may be longer; their extra bytes are ignored.
    return opcode == 'i' || opcode == 'c' || (opcode == 'p' && length == QUERY_ECHO_LENGTH);
}

void TerminateTexts(QueryInfoSnapshot* s) {
    s->szVersion[QueryInfoSnapshot::VERSION_SIZE - 1] = '\0';
    s->szServerName[QueryInfoSnapshot::SERVER_NAME_SIZE - 1] = '\0';
    s->szGameMode[QueryInfoSnapshot::TEXT_SIZE - 1] = '\0';
    s->szMapName[QueryInfoSnapshot::TEXT_SIZE - 1] = '\0';
    for (char* name : s->aszPlayerNames) {
        name[QueryInfoSnapshot::PLAYER_NAME_SIZE - 1] = '\0';
    }
}

}  // namespace

uint32_t BuildQueryReply(const QueryInfoSnapshot& snapshot, const uint8_t* data, uint32_t length,
                         uint8_t* out) {
    if (!IsAnswerable(data, length) || !out) {
        return 0;
    }
    switch (data[OPCODE_OFFSET]) {
        case 'i':
            return BuildInfoReply(snapshot, data, out);
        case 'c':
            return BuildPlayersReply(snapshot, data, out);
        // Only 'p' gets here, since IsAnswerable passes no other opcode. The request is returned
        // whole with just its first four bytes replaced.
        default:
            std::memcpy(out, data, QUERY_ECHO_LENGTH);
            std::memcpy(out, REPLY_MAGIC, sizeof(REPLY_MAGIC));
            return QUERY_ECHO_LENGTH;
    }
}

int CQueryResponder::ProcessDatagram(RakNet::RakPeerInterface* pReplier, uint32_t senderAddress,
                                     uint16_t senderPort, const uint8_t* data, uint32_t length) {
    // Tested before the limiter, so ordinary game traffic spends no tokens and takes no lock.
    if (!IsAnswerable(data, length)) {
        return 0;
    }
    // Over its budget the query is dropped without a word: answering it to
    // the transport would only cost more work for a datagram that is not
    // a connection's.
    if (!m_RateLimiter.Allow(senderAddress, PlatformGetTickCount(),
                             IsPlayerAddress(senderAddress))) {
        return 1;
    }
    // Copied out so that the mutex is not held while the reply is built and sent. The main thread
    // may replace the snapshot between the player check above and this copy.
    QueryInfoSnapshot snapshot;
    GetSnapshot(&snapshot);
    uint8_t reply[QUERY_MAX_REPLY_LENGTH];
    uint32_t nReply = BuildQueryReply(snapshot, data, length, reply);
    if (pReplier) {
        RakNet::SystemAddress to;
        to.address = senderAddress;
        to.SetPortHostOrder(senderPort);
        // A failed send is not retried: the browser asks again.
        pReplier->SendOffline(reinterpret_cast<const char*>(reply), static_cast<int>(nReply), to);
    }
    return 1;
}

bool CQueryResponder::DatagramHook(RakNet::RNS2RecvStruct* pDatagram) {
    // A length of zero or less must stop here: cast to unsigned, a negative one would pass as a
    // huge datagram.
    if (!pDatagram || pDatagram->bytesRead <= 0 || pDatagram->hookContext == nullptr) {
        return true;
    }
    CQueryResponder* responder = static_cast<CQueryResponder*>(pDatagram->hookContext);
    int nAnswered = responder->ProcessDatagram(
        pDatagram->receiver, pDatagram->systemAddress.address, pDatagram->systemAddress.GetPort(),
        pDatagram->data, static_cast<uint32_t>(pDatagram->bytesRead));
    return nAnswered == 0;
}

bool CQueryResponder::IsPlayerAddress(uint32_t address) const {
    // Zero stands for no address in the snapshot, so it must not match a player whose address is
    // unknown.
    if (address == 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_SnapshotLock);
    for (int slot = 0; slot < QueryInfoSnapshot::MAX_PLAYERS; slot++) {
        if (m_Snapshot.abPlayerPresent[slot] && m_Snapshot.anPlayerAddress[slot] == address) {
            return true;
        }
    }
    return false;
}

void CQueryResponder::GetSnapshot(QueryInfoSnapshot* pOut) const {
    std::lock_guard<std::mutex> lock(m_SnapshotLock);
    *pOut = m_Snapshot;
}

void CQueryResponder::SetSnapshot(const QueryInfoSnapshot& snapshot) {
    // Terminated in a copy before locking, which leaves the caller's snapshot untouched and keeps
    // the lock to a single assignment.
    QueryInfoSnapshot copy = snapshot;
    TerminateTexts(&copy);
    std::lock_guard<std::mutex> lock(m_SnapshotLock);
    m_Snapshot = copy;
}
