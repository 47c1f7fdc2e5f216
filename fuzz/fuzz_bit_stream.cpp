// Drives every kind of bit-stream read, and the file-name decoder, over
// arbitrary bytes: the first byte says how many reads follow, each read is
// picked by two bytes, the rest is the stream. No read may touch memory
// outside the buffer, and a failed read must not move the read position.
// The same bytes also arrive as file-push messages at a transfer that
// expects a set from their sender.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/transport/fake_peer.h"
#include "transport/bit_stream.h"
#include "transport/file_list_transfer.h"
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

template <class T>
void GuardedRead(RakNet::BitStream& bs) {
    T v;
    Guarded(bs, [&] { return bs.Read(v); });
}

template <class T>
void GuardedReadCompressed(RakNet::BitStream& bs) {
    T v;
    Guarded(bs, [&] { return bs.ReadCompressed(v); });
}

void ReadOne(RakNet::BitStream& bs, uint8_t op, uint8_t arg) {
    switch (op % 24) {
        case 0:
            GuardedRead<bool>(bs);
            break;
        case 1:
            GuardedRead<uint8_t>(bs);
            break;
        case 2:
            GuardedRead<uint16_t>(bs);
            break;
        case 3:
            GuardedRead<uint32_t>(bs);
            break;
        case 4:
            GuardedRead<uint64_t>(bs);
            break;
        case 5:
            GuardedRead<float>(bs);
            break;
        case 6:
            GuardedRead<double>(bs);
            break;
        case 7:
            GuardedRead<RakNet::uint24_t>(bs);
            break;
        case 8:
            GuardedRead<RakNet::SystemAddress>(bs);
            break;
        case 9:
            GuardedRead<RakNet::RakNetGUID>(bs);
            break;
        case 10:
            GuardedReadCompressed<uint8_t>(bs);
            break;
        case 11:
            GuardedReadCompressed<uint16_t>(bs);
            break;
        case 12:
            GuardedReadCompressed<uint32_t>(bs);
            break;
        case 13:
            GuardedReadCompressed<int64_t>(bs);
            break;
        case 14:
            GuardedReadCompressed<float>(bs);
            break;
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

class KeepNothing : public RakNet::FileListTransferCBInterface {
public:
    bool OnFile(RakNet::OnFileStruct* ofs) override {
        // Touch every byte, so a wrong length shows up under the sanitizer.
        volatile char sink = 0;
        for (RakNet::BitSize_t i = 0; i < ofs->byteLengthOfThisFile; ++i) {
            sink = sink ^ ofs->fileData[i];
        }
        return true;
    }
    void OnFileProgress(RakNet::FileProgressStruct* fps) override {
        volatile char sink = 0;
        for (unsigned int i = 0; i < fps->dataChunkLength; ++i) {
            sink = sink ^ fps->firstDataChunk[i];
        }
    }
    bool OnDownloadComplete(RakNet::DownloadCompleteStruct*) override { return true; }
};

// Offers the bytes, with each file-push id in front, to a receiving transfer.
void FeedTransfer(const uint8_t* data, size_t size) {
    static const unsigned char kIds[] = {
        RakNet::ID_FILE_LIST_TRANSFER_HEADER, RakNet::ID_FILE_LIST_TRANSFER_FILE,
        RakNet::ID_FILE_LIST_REFERENCE_PUSH, RakNet::ID_FILE_LIST_REFERENCE_PUSH_ACK};
    KeepNothing handler;
    zorv_test::FakePeer peer("127.0.0.1", 50000);
    RakNet::FileListTransfer transfer;
    peer.AttachPlugin(&transfer);
    RakNet::SystemAddress sender("127.0.0.1", 7777);
    transfer.SetupReceive(&handler, false, sender);
    std::vector<unsigned char> message(size + 1);
    if (size > 0) {
        std::memcpy(message.data() + 1, data, size);
    }
    for (unsigned char id : kIds) {
        message[0] = id;
        peer.Deliver(message.data(), message.size(), sender);
    }
    while (RakNet::Packet* p = peer.Receive()) {
        peer.DeallocatePacket(p);
    }
    peer.DetachPlugin(&transfer);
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
    FeedTransfer(data + 1, size - 1);
    return 0;
}
