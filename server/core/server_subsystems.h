// The server's subsystems in the order of each phase of the server object:
// construction, the frame, a joining player's welcome and shutdown. The
// orders differ between phases (the network starts before the pools exist,
// the streamer is created last but deleted after the pools), so each phase
// has its own ordered list; each row names its subsystem and what it does.
// Adding a subsystem is a row in each phase it takes part in, in
// server_subsystems.cpp, the only file that includes every subsystem.
#pragma once

#include <cstdint>

class CServer;
class CPlayer;

// Construction and shutdown rows.
struct ServerStep {
    const char* szSubsystem;
    void (CServer::*pfnRun)();
};

// Frame rows: the profiling section the step's time goes to (kNoProfileSection
// for the steps that are not timed or that time themselves), and whether the
// step waits for the started flag.
constexpr int32_t kNoProfileSection = -1;
struct ServerFrameStep {
    const char* szSubsystem;
    void (CServer::*pfnRun)(float elapsed);
    int32_t nProfileSection;
    bool bOnlyWhenStarted;
};

// Welcome rows: what each subsystem sends a joining player, in order.
struct ServerWelcomeStep {
    const char* szSubsystem;
    void (CServer::*pfnRun)(CPlayer* player);
};

// A phase's rows: a pointer and a count.
template <class TStep>
struct ServerPhase {
    const TStep* pSteps;
    int32_t nCount;
    const TStep* begin() const { return pSteps; }
    const TStep* end() const { return pSteps + nCount; }
};

ServerPhase<ServerStep> GetConstructionSteps();
ServerPhase<ServerFrameStep> GetFrameSteps();
ServerPhase<ServerWelcomeStep> GetWelcomeSteps();
ServerPhase<ServerStep> GetShutdownSteps();
