#pragma once

#include <cstdint>
#include <tuple>

#include "base/vector.h"
#include "server/streaming/distance.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/stream_bit_set.h"
#include "server/streaming/stream_hooks.h"
#include "server/streaming/stream_key_set.h"
#include "server/streaming/stream_kind.h"
#include "server/streaming/stream_list_node.h"
#include "server/streaming/stream_node_pool.h"

// Which steps one frame of CStreamer::Step ran and how long each took.
struct StreamStepTimes {
    bool bPlayerStep = false;
    bool bVehicleStep = false;
    uint64_t nPlayerMicroseconds = 0;
    uint64_t nVehicleMicroseconds = 0;
};

// Decides, for every player, which other players and which entities its
// game has: an entity is streamed in once the player was sent its creation,
// and streamed out once it was sent its removal. Entities and players tell
// the streamer of every change that can alter who should have them; a pass
// over all players, one player per frame, does the rest.
class CStreamer {
public:
    typedef bool (*PlayerViewerCallback)(CPlayer* pViewer, CPlayer* pPlayer, void* pContext);
    // Sends the payload of one message 219 (what follows its id) to a
    // player id, or to every connection for -1. Installed from above with
    // the context it is handed, so that the streamer needs no network.
    typedef void (*KeyMessageSender)(void* pContext, int32_t nPlayerId, const uint8_t* pPayload,
                                     uint32_t nLength);

    CStreamer(uint32_t nPlayerPassInterval, uint32_t nVehiclePassInterval);
    ~CStreamer();
    CStreamer(const CStreamer&) = delete;
    CStreamer& operator=(const CStreamer&) = delete;

    // Copies of the player and vehicle code's tables; null leaves the kind
    // empty. The other entity kinds take theirs through Kind().SetHooks.
    void SetPlayerHooks(const StreamPlayerHooks* pHooks);
    void SetVehicleHooks(const StreamVehicleHooks* pHooks);
    // Without a sender the key messages go nowhere.
    void SetKeyMessageSender(KeyMessageSender pfnSender, void* pContext);

    // One entity kind, by its entity type (Kind<CPickup>() and so on): its
    // grid, hooks, entry points, streamed-in test and viewers.
    template <class TEntity>
    CStreamKind<TEntity>& Kind() {
        return std::get<CStreamKind<TEntity>>(m_Kinds);
    }
    template <class TEntity>
    const CStreamKind<TEntity>& Kind() const {
        return std::get<CStreamKind<TEntity>>(m_Kinds);
    }

    CSectorGrid* GetPlayerGrid() { return &m_PlayerGrid; }

    // Per frame, once the server has started, at the frame tick; the caller
    // adds the steps' times to their profiling sections.
    StreamStepTimes Step(uint32_t nNow);
    void UpdatePlayer(CPlayer* pPlayer);
    void NextPlayer();
    void NextVehicle();
    int32_t GetPlayerCursor() const { return m_nPlayerCursor; }
    int32_t GetVehicleCursor() const { return m_nVehicleCursor; }

    StreamListNode* AllocNode() { return m_NodePool.Alloc(); }
    void FreeNode(StreamListNode* pNode) { m_NodePool.Free(pNode); }
    int32_t GetNodeBlockCount() const { return m_NodePool.GetBlockCount(); }
    CStreamNodePool* GetNodePool() { return &m_NodePool; }

    bool IsInRangeOf(CPlayer* pPlayer, CVector vTarget, float fRadius);
    bool IsInRangeOfSpectated(CPlayer* pPlayer, CVector vTarget, float fRadius);
    bool IsInRange(CPlayer* pPlayer, CVector vTarget, float fRadius);

    // Players: the viewer is the one who gets the message.
    void MarkPlayerStreamedIn(CPlayer* pViewer, CPlayer* pPlayer);
    void ClearPlayerStreamedIn(CPlayer* pViewer, CPlayer* pPlayer);
    void SweepPlayerList(CPlayer* pPlayer);
    void StreamInPlayerFor(CPlayer* pViewer, CPlayer* pPlayer);
    void StreamOutPlayerFor(CPlayer* pViewer, CPlayer* pPlayer);
    static bool OnPlayerNearPlayer(void* pFound, void* pSearch);
    static bool OnPlayerNearSpectated(void* pFound, void* pSearch);

    // Entry points of the vehicles and players; the other kinds' are their
    // kind's Update and StreamOutForAll.
    void UpdateVehicle(CVehicle* pVehicle);
    void RefreshPlayer(CPlayer* pPlayer) { UpdatePlayer(pPlayer); }
    void StreamOutVehicle(CVehicle* pVehicle);
    void StreamOutAllFor(CPlayer* pPlayer);
    void StreamOutBeyondSpectated(CPlayer* pPlayer);

    bool IsPlayerStreamed(uint32_t nViewerId, uint32_t nPlayerId) const;

    void ForEachViewerOfPlayer(CPlayer* pPlayer, PlayerViewerCallback pfnCallback, void* pContext);
    // The same viewers in slot order, read from the streamed-in bits without
    // walking or sweeping the viewer list: for the sync relay, which visits
    // every viewer of every moving player each frame and whose messages do
    // not depend on the order. The callback must only send.
    void ForEachViewerOfPlayerInSlotOrder(CPlayer* pPlayer, PlayerViewerCallback pfnCallback,
                                          void* pContext);

    void FindVehicleSyncer(CVehicle* pVehicle);
    static bool OnPlayerNearVehicle(void* pFound, void* pSearch);

    // The stream key set, mirrored to every client.
    void AddKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void RemoveKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void ClearKeys();
    void SendKeySetTo(CPlayer* pPlayer);
    const StreamKeySet& GetKeySet() const { return m_KeySet; }

    // For the entity kinds' shared mechanism.
    const StreamPlayerHooks& GetPlayerHooks() const { return m_PlayerHooks; }
    CPlayer* GetPlayer(uint32_t nId) const { return m_PlayerHooks.Get(nId); }
    uint32_t GetPlayerId(CPlayer* pPlayer) const { return m_PlayerHooks.pfnGetId(pPlayer); }
    // True while pPlayer has the vehicle's driver or a passenger streamed in.
    bool SeesOccupantOf(CPlayer* pPlayer, CVehicle* pVehicle);

private:
    struct PlayerSearch {
        CStreamer* pStreamer;
        CPlayer* pPlayer;
    };
    struct SyncerSearch {
        CStreamer* pStreamer;
        CVehicle* pVehicle;
        CVector vVehiclePosition;
        float fBestDistanceSquared;
        CPlayer* pBest;
    };
    struct KeyBatchTarget {
        CStreamer* pStreamer;
        int32_t nPlayerId;
    };

    void StreamOutViewersBeyondRange(CPlayer* pPlayer);
    // Every viewer in the player's list that exists and has the player
    // streamed in loses it, unless isKept(viewer) answers true.
    template <class TKeep>
    void StreamOutViewersUnless(CPlayer* pPlayer, TKeep isKept);
    // Every player that pPlayer has streamed in goes out for it, unless
    // isKept(other) answers true.
    template <class TKeep>
    void StreamOutSeenPlayersUnless(CPlayer* pPlayer, TKeep isKept);
    void SearchAround(CPlayer* pPlayer, const CVector& vCentre, bool bSpectated);
    bool IsSeatOutOfWorld(CVehicle* pVehicle, uint8_t nSeatPlayer);
    bool MakeOccupantsOfOtherWorldsLeave(CVehicle* pVehicle);
    void UpdateVehicleForPlayers(CVehicle* pVehicle);
    void MakeAllOccupantsLeave(CVehicle* pVehicle);
    void ReassignSyncsOf(CPlayer* pPlayer);
    void SendKeyMessage(int32_t nPlayerId, const uint8_t* pData, uint32_t nLength);
    static void SendKeyBatch(const uint8_t* pData, uint32_t nLength, void* pContext);

    uint32_t m_nPlayerPassInterval;
    uint32_t m_nVehiclePassInterval;
    uint32_t m_nPlayerPassStart = 0;
    uint32_t m_nVehiclePassStart = 0;
    int32_t m_nPlayerCursor = 0;
    int32_t m_nVehicleCursor = 1;

    StreamPlayerHooks m_PlayerHooks;
    StreamVehicleHooks m_VehicleHooks;
    KeyMessageSender m_pfnKeySender = nullptr;
    void* m_pKeySenderContext = nullptr;

    CSectorGrid m_PlayerGrid;
    StreamEntityKinds m_Kinds;

    // Bit v of m_aStreamedPlayers[p]: p sees v. The list of v holds v's
    // viewers, and bit p of m_aListedPlayers[v] marks p's node in it.
    CStreamBitSet<STREAM_MAX_PLAYERS> m_aStreamedPlayers[STREAM_MAX_PLAYERS];
    CStreamBitSet<STREAM_MAX_PLAYERS> m_aListedPlayers[STREAM_MAX_PLAYERS];
    StreamListNode m_aPlayerLists[STREAM_MAX_PLAYERS];

    CStreamNodePool m_NodePool;
    StreamKeySet m_KeySet;
};
