// Byte-aligned big-endian fields for the peer's own messages (offline
// datagrams and the connected handshake), whose fields all start on byte
// boundaries. Application payloads go through BitStream instead.
#pragma once

#include <cstdint>
#include <cstring>

#include "transport/rak_net_types.h"

namespace RakNet {

// Packs and unpacks message fields as big-endian bytes over a buffer the caller owns. The writer
// appends at its length and the reader consumes from its offset, so both sides must name the same
// fields in the same order, as nothing in the bytes marks where a field starts. Wider integers are
// built from narrower ones, down to the single-byte calls that move the position. The writer drops
// what does not fit without reporting it, while the reader answers false.
const int kSystemAddressBytes = 7;
const int kGuidBytes = 8;
const int kTimeBytes = static_cast<int>(sizeof(Time));

class WireWriter {
public:
    WireWriter(unsigned char* buffer, int capacity) : m_pData(buffer), m_nCapacity(capacity) {}

    void U8(uint32_t v) {
        if (Room(1)) {
            m_pData[m_nLength++] = static_cast<unsigned char>(v);
        }
    }
    void U16(uint32_t v) {
        U8(v >> 8);
        // The cast in U8 keeps only the low eight bits, so no masking is needed here: 0x1234 goes
        // out as 0x12, then 0x34.
        U8(v);
    }
    void U32(uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v >> 32));
        U32(static_cast<uint32_t>(v));
    }
    void TimeField(Time t) {
        // The width follows sizeof(Time), so both peers need the same Time size or every later
        // field shifts.
        if (kTimeBytes == 8) {
            U64(t);
        } else {
            U32(static_cast<uint32_t>(t));
        }
    }
    void Guid(const RakNetGUID& g) { U64(g.g); }
    // Version 4, the inverted octets in network order, the port BE.
    void Address(const SystemAddress& a) {
        const unsigned char* octets = reinterpret_cast<const unsigned char*>(&a.address);
        U8(4);
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<unsigned char>(~octets[i]));
        }
        U16(a.port);
    }
    void Bytes(const void* p, int n) {
        // All or nothing: a block that does not fit leaves the length unchanged.
        if (n > 0 && Room(n)) {
            memcpy(m_pData + m_nLength, p, n);
            m_nLength += n;
        }
    }
    void Zeros(int n) {
        if (n > 0 && Room(n)) {
            memset(m_pData + m_nLength, 0, n);
            m_nLength += n;
        }
    }
    int Length() const { return m_nLength; }

private:
    bool Room(int n) const { return m_nLength + n <= m_nCapacity; }

    // Borrowed, never freed here; it must outlive the writer.
    unsigned char* m_pData;
    int m_nCapacity;
    int m_nLength = 0;
};

// Every read answers false once the data runs out, and leaves the output
// untouched then.
class WireReader {
public:
    WireReader(const unsigned char* data, int length) : m_pData(data), m_nLength(length) {}

    bool Skip(int n) {
        if (n < 0 || m_nOffset + n > m_nLength) {
            return false;
        }
        m_nOffset += n;
        return true;
    }
    bool U8(uint32_t* v) {
        if (m_nOffset + 1 > m_nLength) {
            return false;
        }
        *v = m_pData[m_nOffset++];
        return true;
    }
    bool U16(uint32_t* v) {
        uint32_t hi, lo;
        // Checking the full width first keeps a failed read from consuming anything: with one byte
        // left, U8 alone would take it before the second call failed.
        if (m_nOffset + 2 > m_nLength || !U8(&hi) || !U8(&lo)) {
            return false;
        }
        *v = hi << 8 | lo;
        return true;
    }
    bool U32(uint32_t* v) {
        uint32_t hi, lo;
        if (m_nOffset + 4 > m_nLength || !U16(&hi) || !U16(&lo)) {
            return false;
        }
        *v = hi << 16 | lo;
        return true;
    }
    bool U64(uint64_t* v) {
        uint32_t hi, lo;
        if (m_nOffset + 8 > m_nLength || !U32(&hi) || !U32(&lo)) {
            return false;
        }
        *v = static_cast<uint64_t>(hi) << 32 | lo;
        return true;
    }
    bool TimeField(Time* t) {
        uint64_t v = 0;
        if (kTimeBytes == 8) {
            if (!U64(&v)) {
                return false;
            }
        } else {
            uint32_t v32;
            if (!U32(&v32)) {
                return false;
            }
            v = v32;
        }
        *t = static_cast<Time>(v);
        return true;
    }
    bool Guid(RakNetGUID* g) {
        uint64_t v;
        if (!U64(&v)) {
            return false;
        }
        g->g = v;
        return true;
    }
    bool Address(SystemAddress* a) {
        // The length test must come first, since it guards the read of the version byte. A version
        // other than 4 fails without moving the offset.
        if (m_nOffset + kSystemAddressBytes > m_nLength || m_pData[m_nOffset] != 4) {
            return false;
        }
        // Filled locally and then assigned whole, so the caller's other address members are
        // replaced too.
        SystemAddress out;
        unsigned char* octets = reinterpret_cast<unsigned char*>(&out.address);
        for (int i = 0; i < 4; ++i) {
            octets[i] = static_cast<unsigned char>(~m_pData[m_nOffset + 1 + i]);
        }
        out.port = static_cast<uint16_t>(m_pData[m_nOffset + 5] << 8 | m_pData[m_nOffset + 6]);
        m_nOffset += kSystemAddressBytes;
        *a = out;
        return true;
    }
    int Offset() const { return m_nOffset; }
    int Remaining() const { return m_nLength - m_nOffset; }
    // Points into the caller's buffer without copying; at most Remaining() bytes may be read from
    // it.
    const unsigned char* Here() const { return m_pData + m_nOffset; }

private:
    const unsigned char* m_pData;
    int m_nLength;
    int m_nOffset = 0;
};

}  // namespace RakNet
