/*
 * Feeds a CStreamer with fake players, entities and vehicles and logs what it would send. The
 * hooks find the world through s_pWorld, cast the opaque pointers back to the fake structs and
 * answer from their fields, while the send hooks append to m_Sent. The CFakeWorld methods keep the
 * slot arrays, the streamer's grids and its streamed state in step as things are placed, moved and
 * removed. The newest world owns s_pWorld and destroying any world clears it, so two worlds can't
 * take turns.
 */
#include "tests/streaming/fake_world.h"

CFakeWorld* CFakeWorld::s_pWorld = nullptr;

// The result is just a handle for the hooks to cast back. Calling a CPlayer member on it would
// read a FakePlayer through the wrong layout.
CPlayer* AsPlayer(FakePlayer* p) {
    return reinterpret_cast<CPlayer*>(p);
}

FakePlayer* AsFake(CPlayer* p) {
    return reinterpret_cast<FakePlayer*>(p);
}

namespace {

// Dereferences s_pWorld unchecked, so hooks may run only while a world exists.
CFakeWorld& World() {
    return *CFakeWorld::s_pWorld;
}

void Record(int32_t nMessage, int32_t nAbout, CPlayer* pTo) {
    World().m_Sent.push_back({nMessage, nAbout, AsFake(pTo)->nId});
}

// Players

CPlayer* GetPlayer(CPlayerPool*, uint32_t nId) {
    // An empty slot gives null as well, because the array starts zeroed and RemovePlayer clears
    // the slot.
    return nId < STREAM_MAX_PLAYERS ? AsPlayer(World().m_apPlayers[nId]) : nullptr;
}
uint8_t GetPlayerId(CPlayer* p) {
    return AsFake(p)->nId;
}
bool IsSpawned(CPlayer* p) {
    return AsFake(p)->bSpawned;
}
uint16_t GetPlayerWorld(CPlayer* p) {
    return AsFake(p)->nWorld;
}
bool CanSeeWorld(CPlayer* p, int32_t nWorld) {
    FakePlayer* f = AsFake(p);
    // The comparison is done in 32 bits. Player 0 in world 3 with secondary world 7 sees 0, 3, 7
    // and 10000, but not 65539, which would turn into 3 if it were cut to 16 bits.
    return nWorld == 0 || nWorld == f->nWorld || nWorld == f->nSecondaryWorld ||
           nWorld == f->nId + 10000;
}
CVector GetPlayerPosition(CPlayer* p) {
    return AsFake(p)->vPosition;
}
CVector GetAverageSpeed(CPlayer* p) {
    return AsFake(p)->vAverageSpeed;
}
uint8_t GetSpectateTarget(CPlayer* p) {
    return AsFake(p)->nSpectateTarget;
}
uint16_t GetVehicleId(CPlayer* p) {
    return AsFake(p)->nVehicleId;
}
void SendPlayerIn(CPlayer* pPlayer, CPlayer* pViewer) {
    Record(156, AsFake(pPlayer)->nId, pViewer);
}
void SendPlayerOut(CPlayer* pPlayer, CPlayer* pViewer) {
    Record(157, AsFake(pPlayer)->nId, pViewer);
}
// Empties the seats first, then logs the exit, and runs the callback last. The callback may remove
// players or delete the vehicle, so neither f nor v is touched after it.
void LeaveVehicle(CPlayer* p) {
    FakePlayer* f = AsFake(p);
    // Vehicle id 0 means on foot. The looked-up slot can also be null when the vehicle went first,
    // and the exit is still recorded then.
    FakeVehicle* v = f->nVehicleId != 0 ? World().m_apVehicles[f->nVehicleId] : nullptr;
    if (v != nullptr) {
        if (v->nDriver == f->nId) {
            v->nDriver = 255;
        }
        for (uint8_t& nSeat : v->anPassengers) {
            if (nSeat == f->nId) {
                nSeat = 255;
            }
        }
    }
    f->nVehicleId = 0;
    uint8_t nId = f->nId;
    World().m_Exits.push_back(nId);
    // The exit goes into the same log as the messages, so a test can check its order against them.
    World().m_Sent.push_back({kExitEvent, nId, -1});
    if (World().m_OnExit) {
        World().m_OnExit(nId);
    }
}

// The initialisers are positional and must follow the member order of StreamPlayerHooks.
// SendPlayerIn and SendPlayerOut share a signature, so swapping them would still compile.
const StreamPlayerHooks kPlayerHooks = {
    nullptr,       &GetPlayer,         &GetPlayerId,     &IsSpawned,         &GetPlayerWorld,
    &CanSeeWorld,  &GetPlayerPosition, &GetAverageSpeed, &GetSpectateTarget, &GetVehicleId,
    &SendPlayerIn, &SendPlayerOut,     &LeaveVehicle};

// The four simple kinds, one set of functions per kind.

template <class TEntity, int kKind, int kCreate>
struct EntityHooks {
    static FakeEntity* Fake(TEntity* p) { return reinterpret_cast<FakeEntity*>(p); }
    static TEntity* Get(const void*, uint32_t nId) {
        // The bound is the row length of m_aapEntities, and a free id below it gives null.
        return nId < 3000 ? reinterpret_cast<TEntity*>(World().m_aapEntities[kKind][nId]) : nullptr;
    }
    static uint32_t GetId(TEntity* p) { return Fake(p)->nId; }
    static CVector GetPosition(TEntity* p) { return Fake(p)->vPosition; }
    static int32_t GetWorld(TEntity* p) { return Fake(p)->nWorld; }
    // A negative owner opens the entity to everyone. With owner 1, only the player with id 1
    // passes.
    static bool IsOpenTo(TEntity* p, CPlayer* pPlayer) {
        return Fake(p)->nOwner < 0 || Fake(p)->nOwner == AsFake(pPlayer)->nId;
    }
    static void SendCreate(TEntity* p, CPlayer* pTo) { Record(kCreate, Fake(p)->nId, pTo); }
    // Each kind's destroy id is its create id plus one, for example 206 and 207 for objects.
    static void SendDestroy(TEntity* p, CPlayer* pTo) { Record(kCreate + 1, Fake(p)->nId, pTo); }
    static const StreamEntityHooks<TEntity>* Table() {
        // A static local gives one table per kind that lives as long as the program, so the
        // pointer given to SetHooks outlasts every streamer.
        static const StreamEntityHooks<TEntity> s_Table = {
            nullptr, &Get, &GetId, &GetPosition, &GetWorld, &IsOpenTo, &SendCreate, &SendDestroy};
        return &s_Table;
    }
};

// Each line ties a server type to its row in m_aapEntities and its create message. The row must
// match the type that GridOf, UpdateEntity and RemoveEntity use for the same FakeKind.
typedef EntityHooks<CPickup, FAKE_PICKUP, 214> PickupHooks;
typedef EntityHooks<CObject, FAKE_OBJECT, 206> ObjectHooks;
typedef EntityHooks<CCheckpoint, FAKE_CHECKPOINT, 260> CheckpointHooks;
typedef EntityHooks<CSphere, FAKE_SPHERE, 265> SphereHooks;

// Vehicles

FakeVehicle* FakeV(CVehicle* p) {
    return reinterpret_cast<FakeVehicle*>(p);
}
CVehicle* GetVehicle(const void*, uint32_t nId) {
    // Id 1000 is itself valid here, unlike the exclusive bound of the simple kinds.
    return nId <= 1000 ? reinterpret_cast<CVehicle*>(World().m_apVehicles[nId]) : nullptr;
}
uint32_t GetVehicleEntityId(CVehicle* p) {
    return FakeV(p)->nId;
}
CVector GetVehiclePosition(CVehicle* p) {
    return FakeV(p)->vPosition;
}
int32_t GetVehicleWorld(CVehicle* p) {
    return FakeV(p)->nWorld;
}
void SendVehicleCreate(CVehicle* p, CPlayer* pTo) {
    Record(238, FakeV(p)->nId, pTo);
}
void SendVehicleDestroy(CVehicle* p, CPlayer* pTo) {
    Record(239, FakeV(p)->nId, pTo);
}
uint8_t GetDriver(CVehicle* p) {
    return FakeV(p)->nDriver;
}
uint8_t GetPassenger(CVehicle* p, int32_t nSeat) {
    return FakeV(p)->anPassengers[nSeat];
}
uint8_t GetSyncKind(CVehicle* p) {
    return FakeV(p)->nSyncKind;
}
uint8_t GetSyncer(CVehicle* p) {
    return FakeV(p)->nSyncer;
}
// Records the offer without setting nSyncer, so tests read the outcome of a search from
// m_Elections.
void ElectSyncer(CVehicle*, uint8_t nPlayerId, float fDistance) {
    World().m_Elections.push_back({nPlayerId, fDistance});
}
void ReassignSyncer(CVehicle* p) {
    World().m_Reassigned.push_back(FakeV(p)->nId);
    FakeV(p)->nSyncer = 255;
}
void ClearSyncer(CVehicle* p) {
    FakeV(p)->nSyncer = 255;
    FakeV(p)->nSyncKind = 0;
}
void LockVehicle(CVehicle* p) {
    FakeV(p)->nLocks++;
}
// The last release destroys a vehicle that was marked while held. True tells the caller that the
// pointer is now dead. The bDestroying test keeps a lock taken and released during DestroyVehicle
// from destroying it a second time.
bool ReleaseVehicle(CVehicle* p) {
    FakeVehicle* v = FakeV(p);
    v->nLocks--;
    if (v->nLocks == 0 && v->bMarked && !v->bDestroying) {
        World().DestroyVehicle(v);
        return true;
    }
    return false;
}
bool IsVehicleMarked(CVehicle* p) {
    return FakeV(p)->bMarked;
}

// The null in the sixth place is where the simple kinds have IsOpenTo, as a fake vehicle has no
// owner check.
const StreamVehicleHooks kVehicleHooks = {
    {nullptr, &GetVehicle, &GetVehicleEntityId, &GetVehiclePosition, &GetVehicleWorld, nullptr,
     &SendVehicleCreate, &SendVehicleDestroy},
    &GetDriver,
    &GetPassenger,
    &GetSyncKind,
    &GetSyncer,
    &ElectSyncer,
    &ReassignSyncer,
    &ClearSyncer,
    &LockVehicle,
    &ReleaseVehicle,
    &IsVehicleMarked};

}  // namespace

CFakeWorld::CFakeWorld() {
    // Comes first so that any hook called from here on finds this world.
    s_pWorld = this;
    m_pStreamer = new CStreamer(1000, 1000);
    m_pStreamer->SetPlayerHooks(&kPlayerHooks);
    m_pStreamer->SetVehicleHooks(&kVehicleHooks);
    m_pStreamer->Kind<CPickup>().SetHooks(PickupHooks::Table());
    m_pStreamer->Kind<CObject>().SetHooks(ObjectHooks::Table());
    m_pStreamer->Kind<CCheckpoint>().SetHooks(CheckpointHooks::Table());
    m_pStreamer->Kind<CSphere>().SetHooks(SphereHooks::Table());
}

// Teardown still goes through the hooks, so the streamer and s_pWorld go last. The exit callback
// is dropped first, since destroying a vehicle can make its driver leave and would run test code
// in the middle of teardown.
CFakeWorld::~CFakeWorld() {
    m_OnExit = nullptr;
    for (uint32_t i = 0; i <= 1000; i++) {
        if (m_apVehicles[i] != nullptr) {
            m_apVehicles[i]->nLocks = 0;
            DestroyVehicle(m_apVehicles[i]);
        }
    }
    for (int k = 0; k < FAKE_KIND_COUNT; k++) {
        for (uint32_t i = 0; i < 3000; i++) {
            if (m_aapEntities[k][i] != nullptr) {
                RemoveEntity(static_cast<FakeKind>(k), i);
            }
        }
    }
    for (uint8_t i = 0; i < STREAM_MAX_PLAYERS; i++) {
        if (m_apPlayers[i] != nullptr) {
            RemovePlayer(i);
        }
    }
    delete m_pStreamer;
    s_pWorld = nullptr;
}

// Fills the slot and the grid but runs no pass, so the player sees nothing new until its own pass
// or an update of something near it.
FakePlayer* CFakeWorld::AddPlayer(uint8_t nId, float fX, float fY, uint16_t nWorld) {
    FakePlayer* p = new FakePlayer;
    p->nId = nId;
    p->nWorld = nWorld;
    p->vPosition = CVector(fX, fY, 0.0f);
    m_apPlayers[nId] = p;
    m_pStreamer->GetPlayerGrid()->Move(AsPlayer(p), &p->link, fX, fY);
    return p;
}

void CFakeWorld::MovePlayer(uint8_t nId, float fX, float fY) {
    FakePlayer* p = m_apPlayers[nId];
    p->vPosition = CVector(fX, fY, 0.0f);
    m_pStreamer->GetPlayerGrid()->Move(AsPlayer(p), &p->link, fX, fY);
}

// Leaves the vehicle while the player is still complete, because that can run the exit callback.
// The slot is cleared after StreamOutAllFor, so lookups by id still find the player while its
// messages go out.
void CFakeWorld::RemovePlayer(uint8_t nId) {
    FakePlayer* p = m_apPlayers[nId];
    if (p == nullptr) {
        return;
    }
    if (p->nVehicleId != 0) {
        LeaveVehicle(AsPlayer(p));
    }
    m_pStreamer->GetPlayerGrid()->Remove(&p->link);
    m_pStreamer->StreamOutAllFor(AsPlayer(p));
    m_apPlayers[nId] = nullptr;
    delete p;
}

CSectorGrid* CFakeWorld::GridOf(FakeKind kind) {
    switch (kind) {
        case FAKE_PICKUP:
            return m_pStreamer->Kind<CPickup>().GetGrid();
        case FAKE_OBJECT:
            return m_pStreamer->Kind<CObject>().GetGrid();
        case FAKE_CHECKPOINT:
            return m_pStreamer->Kind<CCheckpoint>().GetGrid();
        default:
            return m_pStreamer->Kind<CSphere>().GetGrid();
    }
}

// The cast must name the type whose hook table reads this kind's row, and anything not listed is
// treated as a sphere.
void CFakeWorld::UpdateEntity(FakeKind kind, FakeEntity* e) {
    switch (kind) {
        case FAKE_PICKUP:
            m_pStreamer->Kind<CPickup>().Update(reinterpret_cast<CPickup*>(e));
            break;
        case FAKE_OBJECT:
            m_pStreamer->Kind<CObject>().Update(reinterpret_cast<CObject*>(e));
            break;
        case FAKE_CHECKPOINT:
            m_pStreamer->Kind<CCheckpoint>().Update(reinterpret_cast<CCheckpoint*>(e));
            break;
        default:
            m_pStreamer->Kind<CSphere>().Update(reinterpret_cast<CSphere*>(e));
            break;
    }
}

// Updates at once, so players already in range get the create message before this returns. The
// slot is filled after that and overwritten unchecked, so nId must be free and below 3000.
FakeEntity* CFakeWorld::AddEntity(FakeKind kind, uint32_t nId, float fX, float fY, int32_t nWorld,
                                  int32_t nOwner) {
    FakeEntity* e = new FakeEntity;
    e->nId = nId;
    e->nWorld = nWorld;
    e->nOwner = nOwner;
    e->vPosition = CVector(fX, fY, 0.0f);
    GridOf(kind)->Insert(e, &e->link, fX, fY);
    UpdateEntity(kind, e);
    m_aapEntities[kind][nId] = e;
    return e;
}

// Position and grid cell change before the update, which then judges every distance from the new
// place.
void CFakeWorld::MoveEntity(FakeKind kind, uint32_t nId, float fX, float fY) {
    FakeEntity* e = m_aapEntities[kind][nId];
    e->vPosition = CVector(fX, fY, 0.0f);
    GridOf(kind)->Move(e, &e->link, fX, fY);
    UpdateEntity(kind, e);
}

// Streams out while the entity is still alive, since the destroy hook reads its id. The slot must
// be occupied.
void CFakeWorld::RemoveEntity(FakeKind kind, uint32_t nId) {
    FakeEntity* e = m_aapEntities[kind][nId];
    switch (kind) {
        case FAKE_PICKUP:
            m_pStreamer->Kind<CPickup>().StreamOutForAll(reinterpret_cast<CPickup*>(e));
            break;
        case FAKE_OBJECT:
            m_pStreamer->Kind<CObject>().StreamOutForAll(reinterpret_cast<CObject*>(e));
            break;
        case FAKE_CHECKPOINT:
            m_pStreamer->Kind<CCheckpoint>().StreamOutForAll(reinterpret_cast<CCheckpoint*>(e));
            break;
        default:
            m_pStreamer->Kind<CSphere>().StreamOutForAll(reinterpret_cast<CSphere*>(e));
            break;
    }
    GridOf(kind)->Remove(&e->link);
    m_aapEntities[kind][nId] = nullptr;
    delete e;
}

FakeEntity* CFakeWorld::Entity(FakeKind kind, uint32_t nId) {
    return m_aapEntities[kind][nId];
}

FakeVehicle* CFakeWorld::AddVehicle(uint32_t nId, float fX, float fY, int32_t nWorld) {
    FakeVehicle* v = new FakeVehicle;
    v->nId = nId;
    v->nWorld = nWorld;
    v->vPosition = CVector(fX, fY, 0.0f);
    m_pStreamer->Kind<CVehicle>().GetGrid()->Insert(v, &v->link, fX, fY);
    m_pStreamer->UpdateVehicle(reinterpret_cast<CVehicle*>(v));
    m_apVehicles[nId] = v;
    return v;
}

// Links both sides, the vehicle's seat and the player's vehicle id, without raising an event or
// running an update.
void CFakeWorld::SeatDriver(uint32_t nVehicleId, uint8_t nPlayerId) {
    m_apVehicles[nVehicleId]->nDriver = nPlayerId;
    m_apVehicles[nVehicleId]->nSyncKind = 1;
    m_apVehicles[nVehicleId]->nSyncer = nPlayerId;
    m_apPlayers[nPlayerId]->nVehicleId = static_cast<uint16_t>(nVehicleId);
}

// An unheld vehicle goes at once. A held one is destroyed by the ReleaseVehicle call that brings
// its lock count to zero.
void CFakeWorld::DeleteVehicle(uint32_t nId) {
    FakeVehicle* v = m_apVehicles[nId];
    if (v == nullptr) {
        return;
    }
    v->bMarked = true;
    if (v->nLocks == 0 && !v->bDestroying) {
        DestroyVehicle(v);
    }
}

// Sets the flags first, because streaming out can raise an exit event whose callback calls
// DeleteVehicle again. The slot and grid entry stay until the streamer is done, and v is dead on
// return.
void CFakeWorld::DestroyVehicle(FakeVehicle* v) {
    v->bDestroying = true;
    v->bMarked = true;
    m_pStreamer->StreamOutVehicle(reinterpret_cast<CVehicle*>(v));
    m_pStreamer->Kind<CVehicle>().GetGrid()->Remove(&v->link);
    m_apVehicles[v->nId] = nullptr;
    delete v;
}
