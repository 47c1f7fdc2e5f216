// Construction, destruction and the frame of the server object, with its
// timers, profiling and join bookkeeping.
#include "server/core/server.h"

#include "base/fatal_exit.h"
#include "base/print.h"
#include "platform/ticks.h"
#include "server/core/frame_log.h"
#include "server/entities/custom_weapons.h"
#include "server/entities/key_bind_table.h"
#include "server/entities/map_marker_table.h"
#include "server/entities/screen_image_table.h"
#include "server/entities/screen_text_table.h"
#include "server/entities/weapon_rules.h"
#include "server/net/network.h"
#include "server/net/query_info_snapshot.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "shared/server_file_list.h"
#include "transport/rak_net_types.h"

// Runs the server object from step tables: the constructor, Process, WelcomePlayer and the
// destructor each walk a table of member function pointers, so the order of work lies in those
// tables and not here. Process reads the clock once per frame into m_nTick, and the report, the
// join sweep and IsTimeElapsed all measure against that one value. Time spent in profiled steps
// gathers in m_aProfileTotals until the periodic report hands it to the plugins and zeroes it.
// Kicks, bans and settings changes go through here so that player pool, network and join table
// stay in step.
static_assert(CNetwork::MAX_SLOTS == kMaxPlayers, "a connection slot per player slot");
static_assert(QueryInfoSnapshot::MAX_PLAYERS == kMaxPlayers, "the query lists every player slot");

// Indexed by ProfileSection, so the order must match the enum. The report passes only the first
// eight entries.
const char* const g_szProfileSectionNames[kProfileSectionCount] = {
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

CServer::CServer(CPluginManager* plugins, int argc, char** argv)
    // First, before every subsystem, so that everything after may send
    // without testing for it: until the start, it drops what it is given.
    : m_pPlugins(plugins), m_pNetwork(std::make_unique<CNetwork>()) {
    FillHookTables();
    // The fields carry their defaults; the clocks start at the current tick.
    RefreshTick();
    // Needs the RefreshTick above; before it m_nTick is still 0.
    m_World.m_nClockBase = m_nTick;
    m_nReportWindowStart = m_nTick;

    // Settings must be complete before the construction steps, since StartNetwork among them reads
    // port, password and player limits.
    ParseCommandLine(argc, argv);
    LoadConfig("server.cfg");
    ApplyAppendName();
    m_pFrameLog.reset(CFrameLog::OpenFromEnvironment(kProfileSectionCount));
    for (const ServerStep& step : GetConstructionSteps()) {
        (this->*step.pfnRun)();
    }
    // Set last: until then Process would skip the steps marked bOnlyWhenStarted. SetStarted(0)
    // suspends those steps again.
    m_bStarted = 1;
}

CServer::~CServer() {
    // The pools, streamer and channel table are raw pointers that no member destructor frees, so
    // their release depends on these rows. They run while every member still exists.
    for (const ServerStep& step : GetShutdownSteps()) {
        (this->*step.pfnRun)();
    }
}

void CServer::Process() {
    uint64_t frameStart = GetTimeUS();
    // Elapsed seconds come from the performance counter, while m_nTick counts milliseconds; steps
    // get the first as an argument and read the second from the field.
    float elapsed = static_cast<float>(GetFrameTime());
    RefreshTick();
    for (const ServerFrameStep& step : GetFrameSteps()) {
        if (step.bOnlyWhenStarted && m_bStarted != 1) {
            continue;
        }
        if (step.nProfileSection == kNoProfileSection) {
            (this->*step.pfnRun)(elapsed);
            continue;
        }
        uint64_t start = GetTimeUS();
        (this->*step.pfnRun)(elapsed);
        AddProfileTime(static_cast<uint32_t>(step.nProfileSection), GetTimeUS() - start);
    }
    if (m_pFrameLog) {
        // The whole frame, including steps without a profile section, so it can exceed the sum of
        // the section times.
        m_pFrameLog->EndFrame(GetTimeUS() - frameStart);
    }
}

void CServer::WelcomePlayer(CPlayer* player) {
    // The player's constructor calls this, so each step works on a player that is still being
    // constructed.
    for (const ServerWelcomeStep& step : GetWelcomeSteps()) {
        (this->*step.pfnRun)(player);
    }
}

void CServer::PrintStartedBanner() {
    ConsolePrint("** Started ZORV 0.4 Server **\n");
    ConsolePrint(" Port: %d\n Max players: %d\n\n", m_Settings.m_nPort, m_Settings.m_nMaxPlayers);
}

void CServer::PrintShutdownBanner() {
    ConsolePrint("** Shutting down server **\n");
}

void CServer::ResetProfiling() {
    for (uint64_t& total : m_aProfileTotals) {
        total = 0;
    }
    // Reads the clock afresh because m_nTick dates from before the construction steps, whose
    // duration would otherwise count towards the first window.
    m_nReportWindowStart = PlatformGetTickCount();
}

void CServer::StartNetwork() {
    // The peer gets a slot for every player the limit allows, so that a
    // higher maximum at run time admits more players.
    const CServerSettings& settings = m_Settings;
    // Checked before the cast to 16 bits, which would otherwise wrap: 73313 would become port
    // 7777. An invalid port skips StartServer and ends in the same fatal message.
    bool bPortValid = settings.m_nPort >= 0 && settings.m_nPort <= 0xFFFF;
    if (!bPortValid || !m_pNetwork->StartServer(settings.m_nMaxPlayers,
                                                static_cast<unsigned short>(settings.m_nPort),
                                                settings.m_szPassword, settings.m_szBindHost,
                                                settings.m_nMaxPlayersLimit)) {
        Print("Unable to start server on host: %s port: %d. Port in use?", settings.m_szBindHost,
              settings.m_nPort);
        FatalExit();
    }
}

void CServer::ProcessPerformanceReport(float /*elapsed*/) {
    // Strictly more than the period: a window opened at 1000 is reported by the first frame whose
    // tick is 31001 or later.
    if (m_nTick - m_nReportWindowStart <= kPerformanceReportPeriodMs) {
        return;
    }
    if (m_pPlugins != nullptr) {
        m_pPlugins->OnServerPerformanceReport(kReportedProfileSections, g_szProfileSectionNames,
                                              m_aProfileTotals);
    }
    // Cleared even without plugins, so that totals never span more than one window.
    for (uint64_t& total : m_aProfileTotals) {
        total = 0;
    }
    m_nReportWindowStart = m_nTick;
}

void CServer::ProcessJoinSweep(float /*elapsed*/) {
    if (!m_JoinTable.IsSweepDue(m_nTick)) {
        return;
    }
    for (int slot = 0; slot < kMaxConnectionSlots; slot++) {
        if (m_JoinTable.IsOverdue(slot, m_nTick)) {
            CallLogMessage("Disconnecting client at ID %d - hasn't told us who he is.", slot);
            // Also clears the slot's join entry, so the next sweep does not report the same
            // connection again.
            KickPlayer(slot, true);
        }
    }
    m_JoinTable.SetSweepDone(m_nTick);
    // Placed after the early return, so it runs at the pace of the sweep and not every frame.
    FlushLimitedLines(&m_LineLimiter, m_nTick);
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
    // A rate of 0 marks the first call, which takes its reference reading here.
    if (m_nFrameFrequency == 0) {
        m_nFrameFrequency = PlatformGetPerformanceFrequency();
        m_nFramePrevious = PlatformGetPerformanceCounter();
    }
    uint64_t now = PlatformGetPerformanceCounter();
    double seconds =
        static_cast<double>(now - m_nFramePrevious) / static_cast<double>(m_nFrameFrequency);
    // Each call moves the reference, so a second caller would shorten the elapsed time Process
    // passes on. At a rate of 10000000, a difference of 50000 gives 0.005 seconds.
    m_nFramePrevious = now;
    return seconds;
}

void CServer::AddProfileTime(uint32_t section, uint64_t microseconds) {
    if (section >= kProfileSectionCount) {
        return;
    }
    m_aProfileTotals[section] += microseconds;
    if (m_pFrameLog) {
        m_pFrameLog->Add(section, microseconds);
    }
}

bool CServer::IsTimeElapsed(uint32_t start, uint32_t duration) const {
    // Unsigned subtraction survives the wrap of the tick: start 0xFFFFFFF0 and tick 0x10 give 32
    // ms. The tick is the frame's, so the answer does not change within a frame.
    return m_nTick - start >= duration;
}

int CServer::GetConnectionSlotLimit() const {
    // The network's maximum of incoming connections; it always equals
    // the maximum of players, which SetMaxPlayers hands on to the network.
    return m_Settings.m_nMaxPlayers;
}

uint8_t CServer::GetJoinState(int slot) const {
    return m_JoinTable.GetState(slot, GetConnectionSlotLimit());
}

void CServer::SetJoinState(int slot, uint8_t state) {
    m_JoinTable.SetState(slot, state, GetConnectionSlotLimit());
}

uint32_t CServer::GetJoinDeadline(int slot) const {
    return m_JoinTable.GetDeadline(slot);
}

void CServer::SetJoinDeadline(int slot, uint32_t deadline) {
    m_JoinTable.SetDeadline(slot, deadline);
}

void CServer::KickPlayer(int slot, bool silent) {
    CPlayer* pPlayer = m_pPlayerPool != nullptr ? m_pPlayerPool->Get(slot) : nullptr;
    // A player already marked is on its way out, so it gets neither a second notice nor a second
    // Delete.
    if (pPlayer != nullptr && !pPlayer->IsMarkedForDeletion()) {
        if (!silent) {
            pPlayer->SendKickNotice(0);
        }
        m_pPlayerPool->Delete(slot, DISCONNECT_KICKED);
    }
    // Runs without a player too: a connection that never sent its join request has only a slot to
    // close.
    if (m_pNetwork != nullptr) {
        m_pNetwork->KickPlayer(slot, silent);
    }
    m_JoinTable.Clear(slot);
}

void CServer::BanPlayer(int slot) {
    CPlayer* pPlayer = m_pPlayerPool != nullptr ? m_pPlayerPool->Get(slot) : nullptr;
    if (pPlayer != nullptr && !pPlayer->IsMarkedForDeletion()) {
        char szIp[20];
        // The address comes from the player object, so it must be read before Delete. With no
        // player in the slot nothing is banned, yet the connection is still closed.
        pPlayer->GetIPString(szIp, sizeof(szIp));
        BanIP(szIp);
        pPlayer->SendKickNotice(1);
        m_pPlayerPool->Delete(slot, DISCONNECT_KICKED);
    }
    if (m_pNetwork != nullptr) {
        m_pNetwork->KickPlayer(slot, false);
    }
    m_JoinTable.Clear(slot);
}

// ---------------------------------------------------------------------------
// The server object's setters that tell the players or the network.

void CServer::SetServerName(const char* text) {
    m_Settings.SetServerName(text);
    SendServerName();
}

void CServer::SetPassword(const char* text) {
    m_Settings.SetPassword(text);
    if (m_pNetwork != nullptr) {
        // Passes on the stored text rather than the argument, so network and settings hold the
        // same password.
        m_pNetwork->SetPassword(m_Settings.m_szPassword);
    }
}

void CServer::SetMaxPlayers(int n) {
    // The join table's limit follows at once: with a maximum of 50, slot 50 and above read as
    // JOIN_STATE_NONE.
    m_Settings.SetMaxPlayers(n);
    if (m_pNetwork != nullptr) {
        m_pNetwork->SetMaxIncomingConnections(
            static_cast<unsigned short>(m_Settings.m_nMaxPlayers));
    }
}
