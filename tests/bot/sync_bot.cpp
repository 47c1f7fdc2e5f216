#include "tests/bot/sync_bot.h"

#include "server/net/client_messages.h"
#include "server/net/wire.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kSpawnGranted = 181;

bool IsSequencedSetter(int id) {
    return id == 179 || id == 180 || id == 189 || id == 191 || id == 192;
}

Bytes BytesOf(const RakNet::BitStream& bs) {
    return Bytes(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

}  // namespace

OnFootSyncRecord StandingRecord(CVector position) {
    OnFootSyncRecord record = MakeEmptyOnFootRecord();
    record.vPosition = position;
    record.nHealth = 100;
    return record;
}

Bytes OnFootSyncPayload(uint32_t acknowledged, const OnFootSyncRecord& record) {
    RakNet::BitStream bs;
    bs.Write(acknowledged);
    WriteBlock(&bs, record);
    return BytesOf(bs);
}

Bytes AimSyncPayload(uint32_t acknowledged, const OnFootSyncRecord& record,
                     const AimSyncRecord& aim) {
    RakNet::BitStream bs;
    bs.Write(acknowledged);
    WriteBlock(&bs, record);
    WriteBlock(&bs, aim);
    return BytesOf(bs);
}

uint32_t HighestSequence(const std::vector<BotMessage>& messages, uint32_t current) {
    for (const BotMessage& m : messages) {
        // A payload under 4 bytes cannot hold the number, so it is passed over.
        if (IsSequencedSetter(m.id) && m.payload.size() >= 4) {
            uint32_t sequence = PayloadReader(m.payload).U32();
            // With current at 7 and messages carrying 5 and 9 the answer is 9; with no such
            // message it stays 7.
            current = sequence > current ? sequence : current;
        }
    }
    return current;
}

bool SpawnBot(Bot* bot, int timeoutMs) {
    bot->Send(kClassRequest, Bytes{0});
    bot->Send(kSpawnRequest);
    // A 181 from an earlier spawn that is still in the bot's list satisfies this wait at once.
    if (!bot->WaitFor(kSpawnGranted, timeoutMs)) {
        return false;
    }
    bot->Send(kSpawnDone);
    return true;
}
