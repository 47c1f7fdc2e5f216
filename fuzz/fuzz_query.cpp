// Arbitrary datagrams through the query responder, against a full snapshot.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "server/net/query_responder.h"

namespace {

// Each text array is filled to its last byte with no terminating zero, so a reader of these fields
// must stop at the array's size.
QueryInfoSnapshot FullSnapshot() {
    QueryInfoSnapshot s = {};
    std::memset(s.szVersion, 'v', sizeof(s.szVersion));
    std::memset(s.szServerName, 'n', sizeof(s.szServerName));
    std::memset(s.szGameMode, 'g', sizeof(s.szGameMode));
    std::memset(s.szMapName, 'm', sizeof(s.szMapName));
    s.nPlayerCount = 100;
    s.nMaxPlayers = 100;
    for (int i = 0; i < QueryInfoSnapshot::MAX_PLAYERS; i++) {
        s.abPlayerPresent[i] = 1;
        std::memset(s.aszPlayerNames[i], 'p', sizeof(s.aszPlayerNames[i]));
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CQueryResponder s_Responder;
    // The comma expression runs SetSnapshot once, on the first input; later inputs reuse the same
    // responder.
    static bool s_bReady = (s_Responder.SetSnapshot(FullSnapshot()), true);
    (void)s_bReady;
    // A heap copy of exactly the input's size lets a memory checker notice a read past the
    // datagram's end. An empty input goes on as null with length 0.
    std::vector<uint8_t> datagram(data, data + size);
    uint8_t reply[QUERY_MAX_REPLY_LENGTH];
    const uint8_t* p = datagram.empty() ? nullptr : datagram.data();
    uint32_t n = BuildQueryReply(FullSnapshot(), p, static_cast<uint32_t>(size), reply);
    // A reply that exactly fills the buffer passes.
    if (n > QUERY_MAX_REPLY_LENGTH) {
        __builtin_trap();
    }
    // No socket: the send fails and is ignored, as on a closed socket.
    s_Responder.ProcessDatagram(nullptr, 0x0100007F, 9, p, static_cast<uint32_t>(size));
    return 0;
}
