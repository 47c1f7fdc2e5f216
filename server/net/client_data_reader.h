// The payload of the client data message: a u16 length and that many bytes,
// handed to the plugins as a terminated text.
#pragma once

#include <cstdint>
#include <memory>

namespace RakNet {
class BitStream;
}

constexpr uint32_t kMaxClientDataLength = 15000;

// Answers false for data above the limit, which is ignored, and when no
// buffer could be had. A declared length that the payload does not hold
// whole reads as empty data, and nothing is allocated for it: a short
// message cannot make the server reserve 15000 bytes.
bool ReadClientData(RakNet::BitStream* bs, std::unique_ptr<char[]>* out);
