/*
 * Copies a length-prefixed block out of a bit stream into a terminated buffer that the caller
 * owns.
 */
#include "server/net/client_data_reader.h"

#include <new>

#include "transport/bit_stream.h"

bool ReadClientData(RakNet::BitStream* bs, std::unique_ptr<char[]>* out) {
    uint16_t length = 0;
    bs->Read(length);
    if (length > kMaxClientDataLength) {
        return false;
    }
    // The stream counts in bits: a declared 100 bytes need 800 unread bits.
    if (bs->GetNumberOfUnreadBits() < static_cast<RakNet::BitSize_t>(length) * 8) {
        length = 0;
    }
    out->reset(new (std::nothrow) char[length + 1u]);
    if (*out == nullptr) {
        return false;
    }
    if (length > 0) {
        bs->Read(out->get(), length);
    }
    (*out)[length] = '\0';
    return true;
}
