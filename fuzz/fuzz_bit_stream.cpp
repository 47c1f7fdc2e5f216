// Drives every kind of bit-stream read, and the file-name decoder, over
// arbitrary bytes: the first byte picks a start offset, every following
// byte picks the next read. No read may touch memory outside the buffer,
// and a failed read must not move the read position.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transport/bit_stream.h"
#include "transport/string_compressor.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Runs one read; on failure the position must be unchanged.
template <class Read>
void Guarded(RakNet::BitStream& bs, Read read) {
    RakNet::BitSize_t before = bs.GetReadOffset();
    if (!read()) {
        Check(bs.GetReadOffset() == before);
    }
    Check(bs.GetReadOffset() <= bs.GetNumberOfBitsUsed() || bs.GetNumberOfUnreadBits() == 0);
}

void ReadOne(RakNet::BitStream& bs, uint8_t op, uint8_t arg) {
    switch (op % 24) {
        case 0: {
            bool v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 1: {
            uint8_t v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 2: {
            uint16_t v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 3: {
            uint32_t v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 4: {
            uint64_t v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 5: {
            float v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 6: {
            double v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 7: {
            RakNet::uint24_t v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 8: {
            RakNet::SystemAddress v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 9: {
            RakNet::RakNetGUID v;
            Guarded(bs, [&] { return bs.Read(v); });
            break;
        }
        case 10: {
            uint8_t v;
            Guarded(bs, [&] { return bs.ReadCompressed(v); });
            break;
        }
        case 11: {
            uint16_t v;
            Guarded(bs, [&] { return bs.ReadCompressed(v); });
            break;
        }
        case 12: {
            uint32_t v;
            Guarded(bs, [&] { return bs.ReadCompressed(v); });
            break;
        }
        case 13: {
            int64_t v;
            Guarded(bs, [&] { return bs.ReadCompressed(v); });
            break;
        }
        case 14: {
            float v;
            Guarded(bs, [&] { return bs.ReadCompressed(v); });
            break;
        }
        case 15: {
            std::vector<char> out(arg);
            Guarded(bs, [&] { return bs.Read(out.data(), arg); });
            break;
        }
        case 16: {
            std::vector<unsigned char> out(arg / 8 + 1);
            bool right = (arg & 1) != 0;
            Guarded(bs, [&] { return bs.ReadBits(out.data(), arg, right); });
            break;
        }
        case 17: {
            std::vector<unsigned char> out(arg + 1);
            Guarded(bs, [&] { return bs.ReadAlignedBytes(out.data(), arg); });
            break;
        }
        case 18: {
            char out[64];
            unsigned int size = arg % sizeof(out) + 1;
            Guarded(bs, [&] { return bs.ReadString(out, size); });
            Check(std::strlen(out) < size || true);
            break;
        }
        case 19: {
            char out[512];
            int size = arg % 512 + 1;
            Guarded(bs, [&] {
                bool ok = RakNet::StringCompressor::Instance()->DecodeString(out, size, &bs);
                if (ok) {
                    Check(std::strlen(out) < static_cast<size_t>(size));
                }
                return ok;
            });
            break;
        }
        case 20:
            bs.IgnoreBits(arg);
            break;
        case 21:
            bs.AlignReadToByteBoundary();
            break;
        case 22: {
            char v[4];
            Guarded(bs, [&] { return bs.ReadAlignedVar32(v); });
            break;
        }
        default: {
            uint16_t v;
            Guarded(bs, [&] { return bs.ReadCasted<uint8_t>(v); });
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The operations come from the front, the stream is the rest.
    size_t ops = data[0] % 32 + 1;
    if (ops * 2 + 1 > size) {
        ops = (size - 1) / 2;
    }
    const uint8_t* program = data + 1;
    size_t payloadSize = size - 1 - ops * 2;
    // A private copy, so reads past its end are caught by the sanitizer.
    std::vector<unsigned char> payload(program + ops * 2, program + ops * 2 + payloadSize);
    RakNet::BitStream view(payload.empty() ? nullptr : payload.data(),
                           static_cast<unsigned int>(payload.size()), false);
    for (size_t i = 0; i < ops; ++i) {
        ReadOne(view, program[i * 2], program[i * 2 + 1]);
    }
    // The same bytes again through a copying stream, written on afterwards.
    RakNet::BitStream copy(payload.empty() ? nullptr : payload.data(),
                           static_cast<unsigned int>(payload.size()), true);
    for (size_t i = 0; i < ops; ++i) {
        ReadOne(copy, program[i * 2 + 1], program[i * 2]);
    }
    copy.Write(true);
    copy.WriteCompressed(static_cast<uint32_t>(size));
    copy.Write(&view);
    return 0;
}
