// The vehicles: ids 1 to 1000 on the shared pool, with what the vehicle
// pool keeps beside its slots. Creation refuses the models that no client
// can build; a refused model, like a full pool, answers 0.
#pragma once

#include <cstdint>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_player_hooks.h"
#include "server/entities/vehicle_rules.h"

class CNetwork;
class CPluginManager;
class CServer;
class CStreamer;

// The server's pseudo-random sequence, from which vehicles draw their
// channel. One pool lives for the whole run and nothing else draws from it,
// so every run hands out the same channels.
class CVehicleChannelDraw {
public:
    // The next channel: 0 to 8 or 10, never 9.
    uint8_t Next();

private:
    uint32_t m_nSeed = 1;
};

// What the vehicles need of the server object above them, filled by name by
// the server with itself as the owner every hook is handed.
struct VehicleServerHooks {
    CServer* pServer = nullptr;
    // The frame tick.
    uint32_t (*pfnGetTickTime)(CServer* pServer) = nullptr;
    // The world-option word's flags (a mask of one bit), which give rules 31
    // to 33 their defaults.
    bool (*pfnTestWorldFlag)(CServer* pServer, uint32_t nMask) = nullptr;
    // The upper height limit of an idle vehicle.
    float (*pfnGetRespawnHeight)(CServer* pServer) = nullptr;
};

struct VehiclePoolState {
    CVehicleChannelDraw channels;
    // The per-model overrides, keyed (model, field); each vehicle keeps its
    // own beside its other state.
    VehicleRuleMap modelRules;
};

class CVehiclePool : public CVehiclePoolBase {
public:
    // From a kill to the respawn of the wreck, in ms; nothing changes it.
    static constexpr uint32_t kWreckRespawnDelay = 5000;

    CVehiclePool() = default;
    ~CVehiclePool();
    CVehiclePool(const CVehiclePool&) = delete;
    CVehiclePool& operator=(const CVehiclePool&) = delete;

    // What the vehicles need of the layers around them; installed by the
    // server as it creates its subsystems. Without a streamer nobody sees a
    // vehicle.
    void SetStreamer(CStreamer* pStreamer) { m_pStreamer = pStreamer; }
    CStreamer* GetStreamer() const { return m_pStreamer; }
    // The network the vehicles' messages go to; given before the first
    // vehicle.
    void SetNetwork(CNetwork* pNetwork) { m_pNetwork = pNetwork; }
    CNetwork* GetNetwork() const { return m_pNetwork; }
    // The plugin host the vehicles raise their events in; none without one.
    void SetPlugins(CPluginManager* pPlugins) { m_pPlugins = pPlugins; }
    CPluginManager* GetPlugins() const { return m_pPlugins; }
    // A copy of the server's table; a hook left null answers as the server
    // of a fresh start would: tick 0, every flag clear, height 200.0.
    void SetServerHooks(const VehicleServerHooks& hooks) { m_ServerHooks = hooks; }
    const VehicleServerHooks& GetServerHooks() const { return m_ServerHooks; }
    uint32_t GetTickTime() const;
    // Without player hooks no occupant is told or ejected and nobody
    // stands on a vehicle.
    // A copy of the table; null for none.
    void SetPlayerHooks(const VehiclePlayerHooks* pHooks);
    const VehiclePlayerHooks* GetPlayerHooks() const {
        return m_bHasPlayerHooks ? &m_PlayerHooks : nullptr;
    }
    // The server's upper height limit of an idle vehicle.
    float GetRespawnHeight() const;

    // Every live vehicle's per-frame rules, newest first; a vehicle is held
    // across its step, so that a plugin deleting it or another vehicle from
    // a callback leaves the walk whole.
    void Process();

    // Models 130 to 236 but 165, 180 and 181.
    static bool IsModelAccepted(int32_t model);
    // The new id 1 to 1000, or 0 for a refused model or a full pool; then
    // nothing is created and no event raised. The players in range have the
    // vehicle before the plugins hear of it.
    int32_t New(int32_t model, int32_t world, float x, float y, float z, float angle,
                int32_t colour1, int32_t colour2);

    uint32_t GetRespawnDelay() const { return kWreckRespawnDelay; }
    uint8_t DrawChannel() { return State().channels.Next(); }

    // Vehicle rules (vehicle_pool_rules.cpp). The getters never fail: a
    // vehicle rule beats a model rule, which beats the built-in value.
    // 0.0 unless 130 <= model <= 236 and 1 <= field <= 33; fields 31 to 33
    // answer their world flag as 1.0 or 0.0 at the moment of the question.
    double GetDefaultRuleValue(int32_t model, int32_t field) const;
    double GetModelRuleValue(int32_t model, int32_t field) const;
    double GetVehicleRuleValue(const CVehicle* vehicle, int32_t field) const;
    bool HasModelRule(int32_t model, int32_t field) const;
    bool HasVehicleRule(const CVehicle* vehicle, int32_t field) const;
    const VehicleRuleMap& GetModelRules() const { return State().modelRules; }
    // False, storing and sending nothing, for a model outside 130 to 236 or
    // a field outside 1 to 33; else stored and sent to every player, also
    // when unchanged.
    bool SetModelRule(int32_t model, int32_t field, double value);
    // False for a field outside 1 to 34; else stored in the vehicle's own
    // rules and sent to its viewers.
    bool SetVehicleRule(CVehicle* vehicle, int32_t field, double value);
    // Every model rule and every vehicle's own rules; the reset of
    // everything goes to every player in any case.
    void ResetAllRules();
    // The resets below are sent only when there was something to erase.
    void ResetModelRules(int32_t model);
    void ResetModelRule(int32_t model, int32_t field);
    void ResetVehicleRules(CVehicle* vehicle);
    void ResetVehicleRule(CVehicle* vehicle, int32_t field);
    // In 220 batches to one player: every model rule (a joiner), or one
    // vehicle's own rules (after its stream-in); nothing when there is none.
    void SendModelRulesTo(int playerIndex) const;
    void SendVehicleRulesTo(int playerIndex, const CVehicle* vehicle) const;

private:
    bool GetWorldFlag(uint32_t mask) const {
        return m_ServerHooks.pfnTestWorldFlag != nullptr &&
               m_ServerHooks.pfnTestWorldFlag(m_ServerHooks.pServer, mask);
    }
    // One entry (the vehicle's owner key, field, value) to its viewers.
    void SendRuleToViewers(const CVehicle* vehicle, int32_t field, uint32_t value) const;

    CStreamer* m_pStreamer = nullptr;
    CNetwork* m_pNetwork = nullptr;
    CPluginManager* m_pPlugins = nullptr;
    VehicleServerHooks m_ServerHooks;
    VehiclePlayerHooks m_PlayerHooks;
    bool m_bHasPlayerHooks = false;
};
