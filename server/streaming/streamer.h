#pragma once

#include <cstdint>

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
    typedef bool (*VehicleViewerCallback)(CPlayer* pViewer, CVehicle* pVehicle, void* pContext);
    typedef bool (*PickupViewerCallback)(CPlayer* pViewer, CPickup* pPickup, void* pContext);
    typedef bool (*ObjectViewerCallback)(CPlayer* pViewer, CObject* pObject, void* pContext);
    typedef bool (*CheckpointViewerCallback)(CPlayer* pViewer, CCheckpoint* pCheckpoint,
                                             void* pContext);
    typedef bool (*SphereViewerCallback)(CPlayer* pViewer, CSphere* pSphere, void* pContext);
    // Sends the payload of one message 219 (what follows its id) to a
    // player id, or to every connection for -1. Installed from above, so
    // that the streamer needs no network.
    typedef void (*KeyMessageSender)(int32_t nPlayerId, const uint8_t* pPayload, uint32_t nLength);

    CStreamer(uint32_t nPlayerPassInterval, uint32_t nVehiclePassInterval);
    ~CStreamer();
    CStreamer(const CStreamer&) = delete;
    CStreamer& operator=(const CStreamer&) = delete;

    // Installed by the player and entity code; null leaves the kind empty.
    void SetPlayerHooks(const StreamPlayerHooks* pHooks);
    void SetVehicleHooks(const StreamVehicleHooks* pHooks);
    void SetPickupHooks(const StreamEntityHooks<CPickup>* pHooks);
    void SetObjectHooks(const StreamEntityHooks<CObject>* pHooks);
    void SetCheckpointHooks(const StreamEntityHooks<CCheckpoint>* pHooks);
    void SetSphereHooks(const StreamEntityHooks<CSphere>* pHooks);
    // Without a sender the key messages go nowhere.
    void SetKeyMessageSender(KeyMessageSender pfnSender);

    CSectorGrid* GetPlayerGrid() { return &m_PlayerGrid; }
    CSectorGrid* GetVehicleGrid() { return m_Vehicles.GetGrid(); }
    CSectorGrid* GetPickupGrid() { return m_Pickups.GetGrid(); }
    CSectorGrid* GetObjectGrid() { return m_Objects.GetGrid(); }
    CSectorGrid* GetCheckpointGrid() { return m_Checkpoints.GetGrid(); }
    CSectorGrid* GetSphereGrid() { return m_Spheres.GetGrid(); }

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

    void MarkVehicleStreamedIn(CPlayer* pPlayer, CVehicle* pVehicle);
    void ClearVehicleStreamedIn(CPlayer* pPlayer, CVehicle* pVehicle);
    void SweepVehicleList(CPlayer* pPlayer);
    void StreamInVehicleFor(CPlayer* pPlayer, CVehicle* pVehicle);
    void StreamOutVehicleFor(CPlayer* pPlayer, CVehicle* pVehicle);
    static bool OnVehicleNearPlayer(void* pFound, void* pSearch);
    static bool OnVehicleNearSpectated(void* pFound, void* pSearch);

    void MarkPickupStreamedIn(CPlayer* pPlayer, CPickup* pPickup);
    void ClearPickupStreamedIn(CPlayer* pPlayer, CPickup* pPickup);
    void SweepPickupList(CPlayer* pPlayer);
    void StreamInPickupFor(CPlayer* pPlayer, CPickup* pPickup);
    void StreamOutPickupFor(CPlayer* pPlayer, CPickup* pPickup);
    static bool OnPickupNearPlayer(void* pFound, void* pSearch);
    static bool OnPickupNearSpectated(void* pFound, void* pSearch);

    void MarkObjectStreamedIn(CPlayer* pPlayer, CObject* pObject);
    void ClearObjectStreamedIn(CPlayer* pPlayer, CObject* pObject);
    void SweepObjectList(CPlayer* pPlayer);
    void StreamInObjectFor(CPlayer* pPlayer, CObject* pObject);
    void StreamOutObjectFor(CPlayer* pPlayer, CObject* pObject);
    static bool OnObjectNearPlayer(void* pFound, void* pSearch);
    static bool OnObjectNearSpectated(void* pFound, void* pSearch);

    void MarkCheckpointStreamedIn(CPlayer* pPlayer, CCheckpoint* pCheckpoint);
    void ClearCheckpointStreamedIn(CPlayer* pPlayer, CCheckpoint* pCheckpoint);
    void SweepCheckpointList(CPlayer* pPlayer);
    void StreamInCheckpointFor(CPlayer* pPlayer, CCheckpoint* pCheckpoint);
    void StreamOutCheckpointFor(CPlayer* pPlayer, CCheckpoint* pCheckpoint);
    static bool OnCheckpointNearPlayer(void* pFound, void* pSearch);
    static bool OnCheckpointNearSpectated(void* pFound, void* pSearch);

    void MarkSphereStreamedIn(CPlayer* pPlayer, CSphere* pSphere);
    void ClearSphereStreamedIn(CPlayer* pPlayer, CSphere* pSphere);
    void SweepSphereList(CPlayer* pPlayer);
    void StreamInSphereFor(CPlayer* pPlayer, CSphere* pSphere);
    void StreamOutSphereFor(CPlayer* pPlayer, CSphere* pSphere);
    static bool OnSphereNearPlayer(void* pFound, void* pSearch);
    static bool OnSphereNearSpectated(void* pFound, void* pSearch);

    // Entry points of the entities.
    void UpdateCheckpoint(CCheckpoint* pCheckpoint) { m_Checkpoints.Update(pCheckpoint); }
    void UpdateSphere(CSphere* pSphere) { m_Spheres.Update(pSphere); }
    void UpdateObject(CObject* pObject) { m_Objects.Update(pObject); }
    void UpdatePickup(CPickup* pPickup) { m_Pickups.Update(pPickup); }
    void UpdateVehicle(CVehicle* pVehicle);
    void RefreshPlayer(CPlayer* pPlayer) { UpdatePlayer(pPlayer); }
    void StreamOutCheckpoint(CCheckpoint* pCheckpoint) {
        m_Checkpoints.StreamOutForAll(pCheckpoint);
    }
    void StreamOutSphere(CSphere* pSphere) { m_Spheres.StreamOutForAll(pSphere); }
    void StreamOutObject(CObject* pObject) { m_Objects.StreamOutForAll(pObject); }
    void StreamOutPickup(CPickup* pPickup) { m_Pickups.StreamOutForAll(pPickup); }
    void StreamOutVehicle(CVehicle* pVehicle);
    void StreamOutAllFor(CPlayer* pPlayer);
    void StreamOutBeyondSpectated(CPlayer* pPlayer);

    bool IsPlayerStreamed(uint32_t nViewerId, uint32_t nPlayerId) const;
    bool IsVehicleStreamed(uint32_t nPlayerId, uint32_t nVehicleId) const;
    bool IsPickupStreamed(uint32_t nPlayerId, uint32_t nPickupId) const;
    bool IsObjectStreamed(uint32_t nPlayerId, uint32_t nObjectId) const;
    bool IsCheckpointStreamed(uint32_t nPlayerId, uint32_t nCheckpointId) const;
    bool IsSphereStreamed(uint32_t nPlayerId, uint32_t nSphereId) const;

    void ForEachViewerOfPlayer(CPlayer* pPlayer, PlayerViewerCallback pfnCallback, void* pContext);
    // The same viewers in slot order, read from the streamed-in bits without
    // walking or sweeping the viewer list: for the sync relay, which visits
    // every viewer of every moving player each frame and whose messages do
    // not depend on the order. The callback must only send.
    void ForEachViewerOfPlayerInSlotOrder(CPlayer* pPlayer, PlayerViewerCallback pfnCallback,
                                          void* pContext);
    void ForEachViewerOfVehicle(CVehicle* pVehicle, VehicleViewerCallback pfnCallback,
                                void* pContext);
    void ForEachViewerOfObject(CObject* pObject, ObjectViewerCallback pfnCallback, void* pContext);
    void ForEachViewerOfPickup(CPickup* pPickup, PickupViewerCallback pfnCallback, void* pContext);
    void ForEachViewerOfCheckpoint(CCheckpoint* pCheckpoint, CheckpointViewerCallback pfnCallback,
                                   void* pContext);
    void ForEachViewerOfSphere(CSphere* pSphere, SphereViewerCallback pfnCallback, void* pContext);

    void FindVehicleSyncer(CVehicle* pVehicle);
    static bool OnPlayerNearVehicle(void* pFound, void* pSearch);

    // The stream key set, mirrored to every client.
    void AddKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void RemoveKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    void ClearKeys();
    void SendKeySetTo(CPlayer* pPlayer);
    const StreamKeySet& GetKeySet() const { return m_KeySet; }

    // For the entity kinds' shared mechanism.
    const StreamPlayerHooks& GetPlayerHooks() const { return *m_pPlayerHooks; }
    const StreamVehicleHooks& GetVehicleHooks() const { return *m_pVehicleHooks; }
    CPlayer* GetPlayer(uint32_t nId) const { return m_pPlayerHooks->pfnGet(nId); }
    uint32_t GetPlayerId(CPlayer* pPlayer) const { return m_pPlayerHooks->pfnGetId(pPlayer); }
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

    const StreamPlayerHooks* m_pPlayerHooks;
    const StreamVehicleHooks* m_pVehicleHooks;
    KeyMessageSender m_pfnKeySender = nullptr;

    CSectorGrid m_PlayerGrid;
    CStreamKind<VehicleStreamTraits> m_Vehicles;
    CStreamKind<PickupStreamTraits> m_Pickups;
    CStreamKind<ObjectStreamTraits> m_Objects;
    CStreamKind<CheckpointStreamTraits> m_Checkpoints;
    CStreamKind<SphereStreamTraits> m_Spheres;

    // Bit v of m_aStreamedPlayers[p]: p sees v. The list of v holds v's
    // viewers, and bit p of m_aListedPlayers[v] marks p's node in it.
    CStreamBitSet<STREAM_MAX_PLAYERS> m_aStreamedPlayers[STREAM_MAX_PLAYERS];
    CStreamBitSet<STREAM_MAX_PLAYERS> m_aListedPlayers[STREAM_MAX_PLAYERS];
    StreamListNode m_aPlayerLists[STREAM_MAX_PLAYERS];

    CStreamNodePool m_NodePool;
    StreamKeySet m_KeySet;
};
