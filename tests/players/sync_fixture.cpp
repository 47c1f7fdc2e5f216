/*
 * Runs a player server on a tick that the test owns and that replaces the platform's tick source
 * while the fixture lives. Advance moves the tick and has the server read it again, Frame runs one
 * server pass, and the Send methods build a client payload and give it to the message's handler
 * under the player's id. SentTo then picks the recorded sends for one player. The tick is a
 * global, so only one fixture should exist at a time.
 */
#include "tests/players/sync_fixture.h"

#include "platform/ticks.h"
#include "server/net/network.h"
#include "server/streaming/streamer.h"
#include "tests/bot/sync_bot.h"
#include "tests/core/new_server.h"

namespace {

uint32_t g_nSyncTick = 0;

uint32_t SyncTick() {
    return g_nSyncTick;
}

}  // namespace

SyncFixture::SyncFixture(uint32_t startTick, const std::string& extraConfig) {
    g_nSyncTick = startTick;
    // Installed before the server is built, so its construction already runs on the test's tick.
    PlatformSetTickSourceForTest(SyncTick);
    m_pServer = std::make_unique<PlayerServer>(StoreFiles(), extraConfig);
    m_pSends = std::make_unique<SendRecorder>(g_pTestServer->GetNetwork());
}

SyncFixture::~SyncFixture() {
    m_pSends.reset();
    m_pServer.reset();
    // Taken away last: the server is torn down while the test's tick is still in place.
    PlatformSetTickSourceForTest(nullptr);
}

CPlayer* SyncFixture::Spawned(int32_t slot, const char* name, CVector position) {
    CPlayer* player = m_pServer->Add(slot, name);
    if (player == nullptr) {
        return nullptr;
    }
    player->SetSpawned();
    player->StorePosition(position.x, position.y, position.z);
    // Renews all players, not just the new one, as those already present may now have it in view.
    RefreshStreams();
    return player;
}

void SyncFixture::RefreshStreams() {
    CStreamer* streamer = g_pTestServer->GetStreamer();
    for (int32_t i = 0; i < kMaxPlayers; i++) {
        if (CPlayer* player = m_pServer->Pool()->Get(i)) {
            streamer->RefreshPlayer(player);
        }
    }
}

void SyncFixture::Advance(uint32_t ms) {
    g_nSyncTick += ms;
    g_pTestServer->RefreshTick();
}

uint32_t SyncFixture::Now() const {
    return g_nSyncTick;
}

void SyncFixture::Frame() {
    g_pTestServer->Process();
}

void SyncFixture::SendOnFoot(CPlayer* player, uint32_t acknowledged,
                             const OnFootSyncRecord& record) {
    Bytes payload = OnFootSyncPayload(acknowledged, record);
    DeliverToHandler(ClientMessage::OnFootSync, player->GetId(), payload);
}

void SyncFixture::SendAim(CPlayer* player, uint32_t acknowledged, const OnFootSyncRecord& record,
                          const AimSyncRecord& aim) {
    Bytes payload = AimSyncPayload(acknowledged, record, aim);
    DeliverToHandler(ClientMessage::AimSync, player->GetId(), payload);
}

std::vector<RecordedSend> SyncFixture::SentTo(int id, const CPlayer* player) const {
    std::vector<RecordedSend> sends;
    for (const RecordedSend& send : m_pSends->Of(id)) {
        if (send.nPlayerIndex == player->GetId()) {
            sends.push_back(send);
        }
    }
    return sends;
}
