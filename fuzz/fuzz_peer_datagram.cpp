// Datagrams of any content on the peer's receive path: on a server that has
// one connection established, from a stranger or from its client's address,
// and on that client as if from the server. Runs the peer through its test
// entry, on simulated time, without sockets or threads; the connected pair
// is built once and reconnected for every input.
//
// The input is a run of records: a head byte, a 16-bit big-endian length
// (cut to what is left and to the largest datagram), then the datagram.
// The head's high bit sends it to the server, else to the client; for the
// server, the next bit says it comes from the client, else from a
// stranger; the low six bits are the milliseconds that pass before it
// arrives (when some do, both peers run their periodic work and trade what
// they sent first). fuzz/corpus/fuzz_peer_datagram holds real exchanges in
// this form (written by capture_fuzz_seeds).
#include <cstddef>
#include <cstdint>

#include "fuzz/peer_pair.h"

using namespace peer_pair;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Pair* pair = new Pair();
    pair->Reconnect();
    size_t p = 0;
    while (p + 3 <= size) {
        uint8_t head = data[p];
        size_t length = (static_cast<size_t>(data[p + 1]) << 8) | data[p + 2];
        p += 3;
        if (length > size - p) {
            length = size - p;
        }
        if (length > RakNet::MAXIMUM_MTU_SIZE) {
            length = RakNet::MAXIMUM_MTU_SIZE;
        }
        if ((head & 0x3F) != 0) {
            pair->now += static_cast<TimeUS>(head & 0x3F) * 1000;
            pair->Step(nullptr);
            pair->Drain();
        }
        if ((head & 0x80) != 0) {
            const SystemAddress& from = (head & 0x40) != 0 ? kClient : kStranger;
            pair->server.ProcessDatagramForTest(data + p, static_cast<int>(length), from,
                                                pair->now);
        } else {
            pair->client.ProcessDatagramForTest(data + p, static_cast<int>(length), kServer,
                                                pair->now);
        }
        p += length;
    }
    pair->now += 10000;
    pair->Step(nullptr);
    pair->Drain();
    return 0;
}
