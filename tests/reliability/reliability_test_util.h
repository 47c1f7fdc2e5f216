// Helpers shared by the reliability-layer tests: a sink that records
// datagrams, hex parsing for captured bytes, and a writer of hand-made
// data datagrams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transport/reliability_layer.h"

namespace reliability_test {

// Lets tests speak the wire format without a real peer: WireMessage values go through
// AppendMessage and DataDatagram to become bytes, Feed hands them to the layer, and Drain and
// RecordingSink collect what comes out on the application and network side. Hex and ToHex convert
// between bytes and readable text for expected values. The writers check nothing, which is what
// allows malformed messages to be built.
typedef std::vector<unsigned char> Bytes;

class RecordingSink : public RakNet::DatagramSink {
public:
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        // Copies the bytes, so the record does not depend on the layer's buffer after the call.
        datagrams.emplace_back(data, data + length);
    }
    std::vector<Bytes> datagrams;
};

// "84 03 00 00 | 00 ..." -> bytes; anything but hex digits is ignored.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    // The pending first digit of a pair, or -1 for none. "F0" stores 15, then pushes 15 * 16 + 0 =
    // 240. A leftover single digit is dropped, and a "0x" prefix would add a stray 0 digit.
    int high = -1;
    for (char ch : text) {
        int v = -1;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

// Upper case with single spaces; expected strings are compared as text and must match this form
// exactly.
inline std::string ToHex(const Bytes& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i)
            s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// Low byte first, unlike the 16 and 32 bit fields: 2000 becomes D0 07 00. Bits above 24 are lost.
inline void PutU24(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
    b.push_back((v >> 16) & 0xFF);
}
// High byte first: 1000 becomes 03 E8.
inline void PutU16BE(Bytes& b, uint32_t v) {
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
inline void PutU32BE(Bytes& b, uint32_t v) {
    PutU16BE(b, v >> 16);
    PutU16BE(b, v & 0xFFFF);
}

// One message header and payload as a remote sender would write it.
struct WireMessage {
    int reliability = RakNet::RELIABLE_ORDERED;
    uint32_t reliableNumber = 0;
    uint32_t sequencingIndex = 0;
    uint32_t orderingIndex = 0;
    uint32_t channel = 0;
    bool split = false;
    uint32_t splitCount = 0;
    uint32_t splitId = 0;
    uint32_t splitIndex = 0;
    Bytes payload;
    uint32_t bits = 0;  // 0: payload.size() * 8
};

inline void AppendMessage(Bytes& d, const WireMessage& m) {
    int r = m.reliability;
    // Reliability in the top three bits, split flag below: a RELIABLE_SEQUENCED part is (4 << 5) |
    // 0x10 = 0x90.
    d.push_back(static_cast<unsigned char>((r << 5) | (m.split ? 0x10 : 0)));
    // The length field has 16 bits, so a payload above 8191 bytes would wrap. A non-zero bits
    // value changes this field alone; the payload is still written whole.
    PutU16BE(d, m.bits ? m.bits : uint32_t(m.payload.size() * 8));
    if (r == 2 || r == 3 || r == 4)
        PutU24(d, m.reliableNumber);
    if (r == 1 || r == 4)
        PutU24(d, m.sequencingIndex);
    if (r == 1 || r == 3 || r == 4) {
        PutU24(d, m.orderingIndex);
        d.push_back(static_cast<unsigned char>(m.channel));
    }
    // A split adds 10 bytes: count, id and index.
    if (m.split) {
        PutU32BE(d, m.splitCount);
        PutU16BE(d, m.splitId);
        PutU32BE(d, m.splitIndex);
    }
    d.insert(d.end(), m.payload.begin(), m.payload.end());
}

// An empty list gives a bare 4-byte header, which is enough for tests of ACKs and NAKs.
inline Bytes DataDatagram(uint32_t number, const std::vector<WireMessage>& messages) {
    Bytes d;
    d.push_back(0x84);
    PutU24(d, number);
    for (const WireMessage& m : messages)
        AppendMessage(d, m);
    return d;
}

inline void Feed(RakNet::ReliabilityLayer& layer, const Bytes& d, RakNet::TimeUS now) {
    layer.HandleDatagram(d.data(), uint32_t(d.size()), now);
}

inline std::vector<Bytes> Drain(RakNet::ReliabilityLayer& layer) {
    std::vector<Bytes> out;
    RakNet::ReliabilityMessage m;
    // Receive consumes, so a second Drain returns just what arrived in between. The bytes are
    // copied before m is reused.
    while (layer.Receive(m))
        out.emplace_back(m.data, m.data + m.byteLength);
    return out;
}

}  // namespace reliability_test
