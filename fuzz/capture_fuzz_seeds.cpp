// Writes the seed corpora of the datagram and reliability fuzz targets from
// a real exchange between two peers: each handshake step, an ordered burst,
// a split message's parts, and the ACKs and NAKs (with ranges) of a burst
// that lost some datagrams. Run by hand after a change of the wire form or
// of either target's input form:
//   capture_fuzz_seeds fuzz/corpus
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/peer_pair.h"

using namespace peer_pair;

namespace {

struct Datagram {
    bool toServer;
    std::vector<unsigned char> bytes;
};

// The most bytes of one seed: a full datagram and the records around it.
const size_t kMaxSeedBytes = 4096;

// Records every datagram; when lossy, loses two of every five from the
// client to the server (counted after Start()).
class Recorder : public Observer {
public:
    bool OnDatagram(bool toServer, const unsigned char* data, uint32_t length) override {
        Datagram d{toServer, std::vector<unsigned char>(data, data + length)};
        if (toServer && m_bCounting && m_bLossy && m_nToServer++ % 5 >= 3) {
            lost.push_back(d);
            return false;
        }
        seen.push_back(d);
        return true;
    }
    void Start(bool lossy) {
        seen.clear();
        lost.clear();
        m_bCounting = true;
        m_bLossy = lossy;
        m_nToServer = 0;
    }
    std::vector<Datagram> seen;
    std::vector<Datagram> lost;

private:
    bool m_bCounting = false;
    bool m_bLossy = false;
    int m_nToServer = 0;
};

void AppendRecord(std::vector<unsigned char>& out, unsigned char head, const Datagram& d) {
    out.push_back(head);
    out.push_back(static_cast<unsigned char>(d.bytes.size() >> 8));
    out.push_back(static_cast<unsigned char>(d.bytes.size()));
    out.insert(out.end(), d.bytes.begin(), d.bytes.end());
}

// Datagram target: to the server from its client, or to the client; a
// millisecond passes before every eighth, so replies flow in between.
unsigned char PeerHead(const Datagram& d, size_t index, bool asStranger) {
    unsigned char ms = index % 8 == 7 ? 1 : 0;
    if (asStranger) {
        return 0x80 | ms;
    }
    return (d.toServer ? 0xC0 : 0x00) | ms;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return true;
}

class SeedWriter {
public:
    explicit SeedWriter(const std::string& root) : m_Root(root) {
        mkdir(root.c_str(), 0755);
        mkdir((root + "/fuzz_peer_datagram").c_str(), 0755);
        mkdir((root + "/fuzz_reliability").c_str(), 0755);
    }

    // One seed per target from the datagrams: the datagram target replays
    // them in order; the reliability target feeds the connected ones (those
    // that are not offline handshake steps) to one layer, with an update
    // and a receive after each.
    void Write(const std::string& name, const std::vector<Datagram>& datagrams, bool asStranger) {
        std::vector<unsigned char> peer, layer = {0x00};
        for (size_t i = 0; i < datagrams.size(); ++i) {
            const Datagram& d = datagrams[i];
            if (peer.size() + d.bytes.size() + 3 > kMaxSeedBytes) {
                break;
            }
            AppendRecord(peer, PeerHead(d, i, asStranger), d);
            if (!d.bytes.empty() && (d.bytes[0] & 0x80) != 0) {
                AppendRecord(layer, 0x00, d);
                layer.push_back(0x05);  // 1 ms, then an update
                layer.push_back(0x03);  // take what was delivered
            }
        }
        ok = WriteFile(m_Root + "/fuzz_peer_datagram/" + name, peer) && ok;
        if (layer.size() > 1) {
            ok = WriteFile(m_Root + "/fuzz_reliability/" + name, layer) && ok;
        }
    }
    bool ok = true;

private:
    std::string m_Root;
};

std::vector<Datagram> Only(const std::vector<Datagram>& all, bool toServer) {
    std::vector<Datagram> out;
    for (const Datagram& d : all) {
        if (d.toServer == toServer) {
            out.push_back(d);
        }
    }
    return out;
}

void SendOrdered(Pair& pair, int count, size_t bytes) {
    std::vector<char> message(bytes, 'm');
    for (int i = 0; i < count; ++i) {
        message[0] = static_cast<char>(RakNet::ID_USER_PACKET_ENUM + i % 8);
        pair.client.Send(message.data(), static_cast<int>(bytes), RakNet::HIGH_PRIORITY,
                         RakNet::RELIABLE_ORDERED, 0, kServer, false);
    }
}

// Runs the pair until its traffic settles.
void Settle(Pair& pair, Recorder& recorder) {
    for (int step = 0; step < 30; ++step) {
        pair.now += 10000;
        pair.Step(&recorder);
    }
    pair.Drain();
}

bool IsData(const Datagram& d) {
    return !d.bytes.empty() && (d.bytes[0] & 0xE0) == 0x80;
}

class Collector : public RakNet::DatagramSink {
public:
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        out.push_back(Datagram{false, std::vector<unsigned char>(data, data + length)});
    }
    std::vector<Datagram> out;
};

// The ACK and NAK one layer writes for the data datagrams that got
// through, taken in one batch as a socket read would hand them over: the
// numbers that arrived and those that did not, as ranges.
std::vector<Datagram> AcksForBatch(const std::vector<Datagram>& arrived) {
    RakNet::ReliabilityLayer layer;
    for (const Datagram& d : arrived) {
        if (d.toServer && IsData(d)) {
            layer.HandleDatagram(d.bytes.data(), static_cast<uint32_t>(d.bytes.size()), 0);
        }
    }
    Collector collector;
    layer.Update(0, collector);
    return collector.out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: capture_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    SeedWriter writer(argv[1]);
    Pair pair;
    Recorder recorder;

    // The handshake, each step alone and whole (as a stranger's, so that
    // the server, already connected to its client, answers it afresh).
    recorder.Start(false);
    pair.Reconnect(&recorder);
    std::vector<Datagram> handshake = recorder.seen;
    for (size_t i = 0; i < handshake.size(); ++i) {
        writer.Write("handshake_step_" + std::to_string(i), {handshake[i]}, false);
    }
    writer.Write("handshake_from_stranger", Only(handshake, true), true);

    // A burst of small ordered messages.
    pair.Reconnect();
    recorder.Start(false);
    SendOrdered(pair, 120, 24);
    Settle(pair, recorder);
    writer.Write("ordered_burst", Only(recorder.seen, true), false);

    // A message of three parts.
    pair.Reconnect();
    recorder.Start(false);
    SendOrdered(pair, 1, 3000);
    Settle(pair, recorder);
    writer.Write("split_message", Only(recorder.seen, true), false);

    // A burst that loses two datagrams of every five: the server's NAKs,
    // then the resends; and the ACK and NAK ranges of the whole burst.
    pair.Reconnect();
    recorder.Start(true);
    SendOrdered(pair, 400, 40);
    Settle(pair, recorder);
    writer.Write("naks_from_server", Only(recorder.seen, false), false);
    writer.Write("lossy_burst_with_resends", Only(recorder.seen, true), false);
    writer.Write("ack_and_nak_ranges", AcksForBatch(recorder.seen), false);
    return writer.ok ? 0 : 1;
}
