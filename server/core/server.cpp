// Construction, destruction and the frame of the server object, with its
// timers, profiling and join bookkeeping.
#include "server/core/server.h"

#include "platform/ticks.h"
#include "server/core/fatal_exit.h"
#include "server/core/plugin_calls.h"
#include "server/core/print.h"
#include "server/entities/custom_weapons.h"
#include "server/net/network.h"
#include "server/players/join_handlers.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/player_stream_hooks.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "shared/server_file_list.h"
#include "transport/rak_net_types.h"

CServer* g_pServer = nullptr;

namespace {

// The store's lines go through the plugins' log operation, like the other
// start-up lines, so that a plugin host can take them over.
void LogStoreLine(const char* line) {
    CallLogMessage("%s", line);
}

}  // namespace

const char* g_szProfileSectionNames[kProfileSectionCount] = {
    "Streaming",
    "Vehicle proximity checks",
    "Processing players",
    "Processing vehicles",
    "Processing pickups",
    "Processing objects",
    "Packet processing",
    "Plugin frame event",
    "unused",
    "unused",
};

CServer::CServer(int argc, char** argv) {
    // First, so that everything after may send: until the start, the
    // network object drops what it is given.
    g_pNetwork = new CNetwork();
    // The fields carry their defaults; the clocks start at the current tick.
    RefreshTick();
    m_nClockBase = m_nTick;
    m_nReportWindowStart = m_nTick;

    ParseCommandLine(argc, argv);
    LoadConfig("server.cfg");
    ApplyAppendName();

    if (g_pPluginManager != nullptr) {
        g_pPluginManager->LoadPlugins(m_szPlugins);
    }
    // The key-binding table is cleared here (key bindings).
    g_pServerFileList = new CServerFileList("./store", LogStoreLine);
    LoadCustomWeapons(g_pServerFileList);
    StartNetwork();
    LoadBanList();
    // Each subsystem registers the handlers of its client messages.
    RegisterJoinHandlers(g_pNetwork);
    m_pPlayerPool = new CPlayerPool();
    // The other pools are created here: vehicles, pickups, objects, channel table,
    // checkpoints, spheres (pools).

    PrintStartedBanner();
    ResetProfiling();

    m_pStreamer = new CStreamer(1000, 1000);
    m_pStreamer->SetPlayerHooks(GetPlayerStreamHooks());
    m_pStreamer->SetKeyMessageSender(SendStreamKeySetUpdate);

    m_bStarted = 1;
}

CServer::~CServer() {
    ConsolePrint("** Shutting down server **\n");
    // The pickup, object, checkpoint and sphere pools are deleted here (pools).
    // Every vehicle is deleted here (pools).
    if (m_pPlayerPool != nullptr) {
        m_pPlayerPool->DeleteAll();
    }
    // The vehicle pool is deleted here (pools).
    delete m_pPlayerPool;
    m_pPlayerPool = nullptr;
    // The streamer goes after the pools: their entities' destructors still call it.
    delete m_pStreamer;
    m_pStreamer = nullptr;
    // The channel table is deleted here (channel table).
    delete g_pNetwork;
    g_pNetwork = nullptr;
}

void CServer::PrintStartedBanner() {
    ConsolePrint("** Started ZORV 0.4 Server **\n");
    ConsolePrint(" Port: %d\n Max players: %d\n\n", m_nPort, m_nMaxPlayers);
}

void CServer::ResetProfiling() {
    for (uint64_t& total : m_aProfileTotals) {
        total = 0;
    }
    m_nReportWindowStart = PlatformGetTickCount();
}

void CServer::Process() {
    float elapsed = static_cast<float>(GetFrameTime());
    RefreshTick();
    ProcessNetwork();
    ProcessPerformanceReport();
    ProcessJoinSweep();
    if (m_bStarted == 1) {
        ProcessWorld(elapsed);
    }
}

void CServer::StartNetwork() {
    // The peer gets a slot for every player the limit allows, so that a
    // higher maximum at run time admits more players.
    bool bPortValid = m_nPort >= 0 && m_nPort <= 0xFFFF;
    if (!bPortValid || !g_pNetwork->StartServer(m_nMaxPlayers, static_cast<unsigned short>(m_nPort),
                                                m_szPassword, m_szBindHost, m_nMaxPlayersLimit)) {
        Print("Unable to start server on host: %s port: %d. Port in use?", m_szBindHost, m_nPort);
        FatalExit();
    }
}

void CServer::ProcessNetwork() {
    uint64_t start = GetTimeUS();
    g_pNetwork->Process();
    AddProfileTime(PROFILE_PACKETS, GetTimeUS() - start);
}

void CServer::ProcessPerformanceReport() {
    if (m_nTick - m_nReportWindowStart <= kPerformanceReportPeriodMs) {
        return;
    }
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnServerPerformanceReport(kReportedProfileSections,
                                                    g_szProfileSectionNames, m_aProfileTotals);
    }
    for (uint64_t& total : m_aProfileTotals) {
        total = 0;
    }
    m_nReportWindowStart = m_nTick;
}

void CServer::ProcessJoinSweep() {
    if (m_nTick - m_nLastJoinSweep <= kJoinSweepPeriodMs) {
        return;
    }
    for (int slot = 0; slot < kMaxConnectionSlots; slot++) {
        // Past the deadline by the signed difference, so the sweep survives the tick's wrap.
        bool pastDeadline = static_cast<int32_t>(m_nTick - m_aJoinDeadline[slot]) > 0;
        if (m_aJoinState[slot] == JOIN_STATE_CONNECTED && pastDeadline) {
            CallLogMessage("Disconnecting client at ID %d - hasn't told us who he is.", slot);
            KickPlayer(slot, true);
        }
    }
    m_nLastJoinSweep = m_nTick;
}

void CServer::ProcessWorld(float elapsed) {
    uint64_t nPlayersStart = GetTimeUS();
    m_pPlayerPool->Process();
    AddProfileTime(PROFILE_PLAYERS, GetTimeUS() - nPlayersStart);
    // The vehicle pool's process runs here, timed as PROFILE_VEHICLES (vehicles).
    // The pickup pool's process runs here, timed as PROFILE_PICKUPS (pickups).
    // The object pool's process runs here, timed as PROFILE_OBJECTS (objects).
    m_pStreamer->Process();
    UpdateClock();
    // Key-binding changes are sent here (key bindings).
    uint64_t nFrameEventStart = GetTimeUS();
    if (g_pPluginManager != nullptr) {
        g_pPluginManager->OnServerFrame(elapsed);
    }
    AddProfileTime(PROFILE_PLUGIN_FRAME, GetTimeUS() - nFrameEventStart);
}

void CServer::RefreshTick() {
    m_nTick = PlatformGetTickCount();
}

uint64_t CServer::GetTimeUS() {
    // The network library's clock, so that profiling and the library's own
    // timings share one time base.
    return RakNet::GetTimeUS();
}

double CServer::GetFrameTime() {
    static uint64_t s_nFrequency = 0;
    static uint64_t s_nPrevious = 0;
    if (s_nFrequency == 0) {
        s_nFrequency = PlatformGetPerformanceFrequency();
        s_nPrevious = PlatformGetPerformanceCounter();
    }
    uint64_t now = PlatformGetPerformanceCounter();
    double seconds = static_cast<double>(now - s_nPrevious) / static_cast<double>(s_nFrequency);
    s_nPrevious = now;
    return seconds;
}

void CServer::AddProfileTime(uint32_t section, uint64_t microseconds) {
    if (section >= kProfileSectionCount) {
        return;
    }
    m_aProfileTotals[section] += microseconds;
}

bool CServer::IsTimeElapsed(uint32_t start, uint32_t duration) const {
    return m_nTick - start >= duration;
}

int CServer::GetConnectionSlotLimit() const {
    // The network's maximum of incoming connections; it always equals
    // m_nMaxPlayers, which SetMaxPlayers hands on to the network.
    return m_nMaxPlayers;
}

uint8_t CServer::GetJoinState(int slot) const {
    if (slot < 0 || slot >= GetConnectionSlotLimit() || slot >= kMaxConnectionSlots) {
        return JOIN_STATE_NONE;
    }
    return m_aJoinState[slot];
}

void CServer::SetJoinState(int slot, uint8_t state) {
    if (slot < 0 || slot >= GetConnectionSlotLimit() || slot >= kMaxConnectionSlots ||
        state > JOIN_STATE_JOINED) {
        return;
    }
    m_aJoinState[slot] = state;
}

uint32_t CServer::GetJoinDeadline(int slot) const {
    if (slot < 0 || slot >= kMaxConnectionSlots) {
        return 0;
    }
    return m_aJoinDeadline[slot];
}

void CServer::SetJoinDeadline(int slot, uint32_t deadline) {
    if (slot < 0 || slot >= kMaxConnectionSlots) {
        return;
    }
    m_aJoinDeadline[slot] = deadline;
}

void CServer::KickPlayer(int slot, bool silent) {
    CPlayer* pPlayer = m_pPlayerPool != nullptr ? m_pPlayerPool->Get(slot) : nullptr;
    if (pPlayer != nullptr && !pPlayer->IsMarkedForDeletion()) {
        if (!silent) {
            pPlayer->SendKickNotice(0);
        }
        m_pPlayerPool->Delete(slot, DISCONNECT_KICKED);
    }
    if (g_pNetwork != nullptr) {
        g_pNetwork->KickPlayer(slot, silent);
    }
    if (slot >= 0 && slot < kMaxConnectionSlots) {
        m_aJoinState[slot] = JOIN_STATE_NONE;
        m_aJoinDeadline[slot] = 0;
    }
}
