// A player server with the frame tick driven by the test, spawned players
// placed where a test wants them, and the sends recorded: the ground for the
// sync intake and relay tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "server/players/sync_records.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

class SyncFixture {
public:
    // The tick starts at startTick; extraConfig adds server.cfg lines.
    explicit SyncFixture(uint32_t startTick, const std::string& extraConfig = "");
    ~SyncFixture();

    // A joined player made spawned and placed, and the streamer's view of
    // every player renewed.
    CPlayer* Spawned(int32_t slot, const char* name, CVector position);
    void RefreshStreams();
    // Moves the frame tick by ms.
    void Advance(uint32_t ms);
    uint32_t Now() const;
    // One frame of the server at the current tick.
    void Frame();

    // 147 and 148 from the player, through their handlers.
    void SendOnFoot(CPlayer* player, uint32_t acknowledged, const OnFootSyncRecord& record);
    void SendAim(CPlayer* player, uint32_t acknowledged, const OnFootSyncRecord& record,
                 const AimSyncRecord& aim);

    PlayerServer& Server() { return *m_pServer; }
    SendRecorder& Sends() { return *m_pSends; }
    // The sends of one id to one player.
    std::vector<RecordedSend> SentTo(int id, const CPlayer* player) const;

private:
    std::unique_ptr<PlayerServer> m_pServer;
    std::unique_ptr<SendRecorder> m_pSends;
};
