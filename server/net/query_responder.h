#pragma once

#include <cstdint>
#include <mutex>

#include "server/net/query_info_snapshot.h"
#include "server/net/query_rate_limiter.h"
#include "transport/rak_net_types.h"

namespace RakNet {
class RakPeerInterface;
}

// Server-browser queries: raw datagrams on the game port that begin with
// "ZORV" and are at least 11 bytes long, the opcode at byte 10 ('i'
// information, 'c' player names, 'p' echo of a 15-byte request). Replies
// begin with "RV04" and the request's bytes 4 to 10; their integers are
// little-endian.

const uint32_t QUERY_MIN_LENGTH = 11;
const uint32_t QUERY_ECHO_LENGTH = 15;
const uint32_t QUERY_HEAD_LENGTH = 11;
// 13 + 100 players of a length byte and 23 name bytes.
const uint32_t QUERY_MAX_REPLY_LENGTH = 2413;

// Builds the reply to a request from a snapshot into out (at least
// QUERY_MAX_REPLY_LENGTH bytes); answers its length, 0 when the datagram is
// not a query this server answers.
uint32_t BuildQueryReply(const QueryInfoSnapshot& snapshot, const uint8_t* data, uint32_t length,
                         uint8_t* out);

// The game socket's answers to the browsers: the snapshot they are answered
// from, which the main thread replaces at the end of every receive loop,
// and the budget of replies per source, which only the transport's one
// receive thread asks.
class CQueryResponder {
public:
    CQueryResponder() = default;
    CQueryResponder(const CQueryResponder&) = delete;
    CQueryResponder& operator=(const CQueryResponder&) = delete;

    // Runs on the transport's thread for every datagram of the game socket;
    // replies go out through pReplier's offline send (none when it is null).
    // senderAddress is in network byte order, senderPort in host order.
    // Answers 1 when the datagram was a query and is done with (replied to,
    // or dropped because its source asks too often), 0 when the transport
    // must go on with it.
    int ProcessDatagram(RakNet::RakPeerInterface* pReplier, uint32_t senderAddress,
                        uint16_t senderPort, const uint8_t* data, uint32_t length);

    // The transport's incoming-datagram hook, installed with the responder
    // as its context: true lets the transport process the datagram, so it is
    // the responder's answer inverted.
    static bool DatagramHook(RakNet::RNS2RecvStruct* pDatagram);

    // Whether a player of the snapshot has the IPv4 address (network byte
    // order); such addresses keep a reserved share of the reply budget.
    bool IsPlayerAddress(uint32_t address) const;

    // A copy of the current snapshot, taken under its mutex.
    void GetSnapshot(QueryInfoSnapshot* pOut) const;
    // Replaces the snapshot (the refresh, and tests that need a given state).
    void SetSnapshot(const QueryInfoSnapshot& snapshot);

private:
    mutable std::mutex m_SnapshotLock;
    QueryInfoSnapshot m_Snapshot = {};
    CQueryRateLimiter m_RateLimiter;
};
