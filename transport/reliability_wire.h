// The wire facts that the reliability layer's parts share: 24-bit numbers
// and their wrap, the bits of a datagram's first byte, the reliability
// kinds as they travel and the header fields each kind carries, and the
// byte order of the datagram fields. Only the layer and its parts include
// it directly; the rest of the transport speaks to the layer through its
// interface.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

// Datagram, reliable, ordering and sequencing numbers are u24; "a is newer
// than b" means (a - b) mod 2^24 is below kU24Half.
constexpr uint32_t kU24Mask = 0xFFFFFFu;
constexpr uint32_t kU24Half = 0x800000u;

// Bits of a connected datagram's first byte.
constexpr unsigned char kHeaderValid = 0x80;
constexpr unsigned char kHeaderAck = 0x40;
constexpr unsigned char kHeaderNak = 0x20;        // when not an ACK
constexpr unsigned char kHeaderHasBAndAS = 0x20;  // in an ACK
constexpr unsigned char kHeaderContinuous = 0x08;
constexpr unsigned char kHeaderNeedsBAndAS = 0x04;

inline bool IsReliable(int r) {
    return r == RELIABLE || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}
inline bool IsSequenced(int r) {
    return r == UNRELIABLE_SEQUENCED || r == RELIABLE_SEQUENCED;
}
inline bool HasOrdering(int r) {
    return r == UNRELIABLE_SEQUENCED || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}

// The receipt variants travel as their plain forms.
inline int WireReliability(int r) {
    switch (r) {
        case UNRELIABLE_WITH_ACK_RECEIPT:
            return UNRELIABLE;
        case RELIABLE_WITH_ACK_RECEIPT:
            return RELIABLE;
        case RELIABLE_ORDERED_WITH_ACK_RECEIPT:
            return RELIABLE_ORDERED;
        default:
            return r;
    }
}

inline uint32_t BytesOf(uint32_t bits) {
    return (bits + 7) / 8;
}

// Bytes a message header takes for a reliability and split flag.
inline uint32_t MessageHeaderBytes(int reliability, bool split) {
    uint32_t n = 3;
    if (IsReliable(reliability))
        n += 3;
    if (IsSequenced(reliability))
        n += 3;
    if (HasOrdering(reliability))
        n += 4;
    if (split)
        n += 10;
    return n;
}

inline uint32_t ReadU24(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
}
inline uint32_t ReadU16BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
inline uint32_t ReadU32BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline unsigned char* WriteU24(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    return p + 3;
}
inline unsigned char* WriteU16BE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
    return p + 2;
}
inline unsigned char* WriteU32BE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
    return p + 4;
}

}  // namespace RakNet
