// Slots 92 to 117 of the plugin function table: key bindings, map markers,
// on-screen images and texts, and channel entries. Each answers its missing
// value while its table does not exist (before the server object, and after
// its shutdown).
//
// The show, hide and update slots of images and texts take a player id: -1
// acts for every player, the id of a player for that player only; any other
// id answers 0 and does nothing. They answer 1 when they act, and 0 for an
// index outside the table.
#include "server/core/server.h"
#include "server/entities/channel_table.h"
#include "server/entities/key_bind_table.h"
#include "server/entities/map_marker_table.h"
#include "server/entities/screen_image_table.h"
#include "server/entities/screen_text_table.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"

namespace {

// ForPlayerOrAll tests for this value before it looks a player up, so -1 is never taken for a
// player id.
constexpr int32_t kAllPlayers = -1;

// Fetched through the server object on each call, whereas the other tables used here have global
// pointers of their own.
CChannelTable* ChannelTable() {
    return PoolOf(&CServer::GetChannelTable);
}

CKeyBindTable* KeyBinds() {
    return PoolOf(&CServer::GetKeyBindTable);
}

CMapMarkerTable* MapMarkers() {
    return PoolOf(&CServer::GetMapMarkerTable);
}

CScreenImageTable* ScreenImages() {
    return PoolOf(&CServer::GetScreenImageTable);
}

CScreenTextTable* ScreenTexts() {
    return PoolOf(&CServer::GetScreenTextTable);
}

// The for-all form for -1, the for-one form for a player.
template <class TTable, class All, class One, class... A>
int32_t ForPlayerOrAll(TTable* pTable, int32_t index, int32_t playerId, All pfnAll, One pfnOne,
                       A... args) {
    // This must come first: the member pointers below are applied to the table without another
    // test.
    if (pTable == nullptr) {
        return 0;
    }
    // The index is not checked here. A negative one turns into a large unsigned number, -1 into
    // 4294967295, and the table's method decides; its false becomes the answer 0.
    const uint32_t nIndex = static_cast<uint32_t>(index);
    if (playerId == kAllPlayers) {
        return (pTable->*pfnAll)(nIndex, args...) ? 1 : 0;
    }
    CPlayer* pPlayer = FindInPool(PoolOf(&CServer::GetPlayerPool), playerId);
    // The condition is the whole expression before the question mark, so a missing player answers
    // 0 without calling the table. The player goes last, after the extra arguments, and each
    // for-one method passed in has to take them in that order.
    return pPlayer != nullptr && (pTable->*pfnOne)(nIndex, args..., pPlayer) ? 1 : 0;
}

// Compares instead of casting, so 256 gives 1; a cast to one byte would give 0.
uint8_t AsFlag(int32_t flag) {
    return flag != 0 ? 1 : 0;
}

// Key bindings.

int32_t ZORV_CDECL GetKeyBindUnusedSlot() {
    CKeyBindTable* binds = KeyBinds();
    return binds != nullptr ? binds->GetFreeSlot() : -1;
}

int32_t ZORV_CDECL GetKeyBindData(int32_t slot, int32_t* onRelease, int32_t* key1, int32_t* key2,
                                  int32_t* key3) {
    CKeyBindTable* binds = KeyBinds();
    KeyBind bind;
    const bool bFound = binds != nullptr && binds->Get(static_cast<uint32_t>(slot), &bind);
    Put(onRelease, static_cast<int32_t>(bind.bOnRelease != 0 ? 1 : 0));
    Put(key1, static_cast<int32_t>(bind.nKey1));
    Put(key2, static_cast<int32_t>(bind.nKey2));
    Put(key3, static_cast<int32_t>(bind.nKey3));
    return bFound ? 1 : 0;
}

int32_t ZORV_CDECL RegisterKeyBind(int32_t slot, int32_t onRelease, int32_t key1, int32_t key2,
                                   int32_t key3) {
    CKeyBindTable* binds = KeyBinds();
    return binds != nullptr &&
                   binds->Set(static_cast<uint32_t>(slot), onRelease != 0, key1, key2, key3)
               ? 1
               : 0;
}

// Removing is registering the slot with every key 0, so the answer is the one Set gives for such a
// binding. A change to how Set treats zero keys also changes removal.
int32_t ZORV_CDECL RemoveKeyBind(int32_t slot) {
    return RegisterKeyBind(slot, 0, 0, 0, 0);
}

void ZORV_CDECL RemoveAllKeyBinds() {
    CKeyBindTable* binds = KeyBinds();
    if (binds != nullptr) {
        binds->ClearAll();
    }
}

// Map markers.

int32_t ZORV_CDECL CreateMapMarker(int32_t index, int32_t world, float x, float y, float z,
                                   int32_t scale, uint32_t colour, int32_t icon) {
    CMapMarkerTable* markers = MapMarkers();
    return markers != nullptr ? markers->Create(index, world, x, y, z, scale, colour, icon) : -1;
}

void ZORV_CDECL DeleteMapMarker(int32_t index) {
    CMapMarkerTable* markers = MapMarkers();
    if (markers != nullptr) {
        markers->Destroy(static_cast<uint32_t>(index));
    }
}

int32_t ZORV_CDECL GetMapMarkerInfo(int32_t index, int32_t* world, float* x, float* y, float* z,
                                    int32_t* scale, uint32_t* colour, int32_t* icon) {
    CMapMarkerTable* markers = MapMarkers();
    const MapMarker* pMarker =
        markers != nullptr ? markers->Get(static_cast<uint32_t>(index)) : nullptr;
    if (pMarker == nullptr) {
        return 0;
    }
    Put(world, static_cast<int32_t>(pMarker->nWorld));
    PutVector(pMarker->vPosition, x, y, z);
    Put(scale, static_cast<int32_t>(pMarker->nScale));
    Put(colour, pMarker->nColour);
    Put(icon, static_cast<int32_t>(pMarker->nIcon));
    return 1;
}

// On-screen images.

int32_t ZORV_CDECL CreateScreenImage(int32_t index, const char* name, int32_t x, int32_t y,
                                     int32_t originX, int32_t originY, float angle, int32_t alpha,
                                     int32_t flag) {
    CScreenImageTable* images = ScreenImages();
    return images != nullptr ? images->Create(index, name, x, y, originX, originY, angle,
                                              static_cast<uint8_t>(alpha), AsFlag(flag))
                             : -1;
}

void ZORV_CDECL DeleteScreenImage(int32_t index) {
    CScreenImageTable* images = ScreenImages();
    if (images != nullptr) {
        images->Destroy(static_cast<uint32_t>(index));
    }
}

// One slot over a pair of table operations: the for-all form all (index,
// args) and the for-one form one (index, args, player).
int32_t ZORV_CDECL ShowScreenImage(int32_t index, int32_t playerId) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::ShowToAll,
                          &CScreenImageTable::ShowTo);
}

int32_t ZORV_CDECL HideScreenImage(int32_t index, int32_t playerId) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::HideFromAll,
                          &CScreenImageTable::HideFrom);
}

int32_t ZORV_CDECL SetScreenImagePosition(int32_t index, int32_t playerId, int32_t x, int32_t y) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::SetPositionForAll,
                          &CScreenImageTable::SetPositionFor, x, y);
}

int32_t ZORV_CDECL SetScreenImageOrigin(int32_t index, int32_t playerId, int32_t originX,
                                        int32_t originY) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::SetOriginForAll,
                          &CScreenImageTable::SetOriginFor, originX, originY);
}

int32_t ZORV_CDECL SetScreenImageAngle(int32_t index, int32_t playerId, float angle) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::SetAngleForAll,
                          &CScreenImageTable::SetAngleFor, angle);
}

int32_t ZORV_CDECL SetScreenImageAlpha(int32_t index, int32_t playerId, int32_t alpha) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::SetAlphaForAll,
                          &CScreenImageTable::SetAlphaFor, static_cast<uint8_t>(alpha));
}

int32_t ZORV_CDECL SetScreenImageFlag(int32_t index, int32_t playerId, int32_t flag) {
    CScreenImageTable* images = ScreenImages();
    return ForPlayerOrAll(images, index, playerId, &CScreenImageTable::SetFlagForAll,
                          &CScreenImageTable::SetFlagFor, AsFlag(flag));
}

// On-screen texts.

int32_t ZORV_CDECL CreateScreenText(int32_t index, const char* text, int32_t x, int32_t y,
                                    uint32_t colour, int32_t flag) {
    CScreenTextTable* texts = ScreenTexts();
    return texts != nullptr ? texts->Create(index, text, x, y, colour, AsFlag(flag)) : -1;
}

void ZORV_CDECL DeleteScreenText(int32_t index) {
    CScreenTextTable* texts = ScreenTexts();
    if (texts != nullptr) {
        texts->Destroy(static_cast<uint32_t>(index));
    }
}

int32_t ZORV_CDECL ShowScreenText(int32_t index, int32_t playerId) {
    CScreenTextTable* texts = ScreenTexts();
    return ForPlayerOrAll(texts, index, playerId, &CScreenTextTable::ShowToAll,
                          &CScreenTextTable::ShowTo);
}

int32_t ZORV_CDECL HideScreenText(int32_t index, int32_t playerId) {
    CScreenTextTable* texts = ScreenTexts();
    return ForPlayerOrAll(texts, index, playerId, &CScreenTextTable::HideFromAll,
                          &CScreenTextTable::HideFrom);
}

int32_t ZORV_CDECL SetScreenTextPosition(int32_t index, int32_t playerId, int32_t x, int32_t y) {
    CScreenTextTable* texts = ScreenTexts();
    return ForPlayerOrAll(texts, index, playerId, &CScreenTextTable::SetPositionForAll,
                          &CScreenTextTable::SetPositionFor, x, y);
}

int32_t ZORV_CDECL SetScreenTextColour(int32_t index, int32_t playerId, uint32_t colour) {
    CScreenTextTable* texts = ScreenTexts();
    return ForPlayerOrAll(texts, index, playerId, &CScreenTextTable::SetColourForAll,
                          &CScreenTextTable::SetColourFor, colour);
}

int32_t ZORV_CDECL SetScreenTextFlag(int32_t index, int32_t playerId, int32_t flag) {
    CScreenTextTable* texts = ScreenTexts();
    return ForPlayerOrAll(texts, index, playerId, &CScreenTextTable::SetFlagForAll,
                          &CScreenTextTable::SetFlagFor, AsFlag(flag));
}

// Channel entries. Both slots answer 1 for every id, one the table does not
// take included, and so also while there is no table.

int32_t ZORV_CDECL SetChannelEntry(int32_t id, const char* name, const char* text, int32_t flag) {
    CChannelTable* pTable = ChannelTable();
    if (pTable == nullptr) {
        return 1;
    }
    pTable->Set(static_cast<uint32_t>(id), name, text, AsFlag(flag));
    return 1;
}

int32_t ZORV_CDECL RemoveChannelEntry(int32_t id) {
    CChannelTable* pTable = ChannelTable();
    if (pTable == nullptr) {
        return 1;
    }
    pTable->Remove(static_cast<uint32_t>(id));
    return 1;
}

}  // namespace

// Stores function addresses only and touches none of the tables, so it can run before they exist:
// each function tests its table at the time of the call. pTable must not be null. A slot added to
// this group has to be assigned here too, or its pointer keeps what the table held before.
void FillDisplayPluginSlots(PluginFunctionTable* pTable) {
    pTable->GetKeyBindUnusedSlot = GetKeyBindUnusedSlot;
    pTable->GetKeyBindData = GetKeyBindData;
    pTable->RegisterKeyBind = RegisterKeyBind;
    pTable->RemoveKeyBind = RemoveKeyBind;
    pTable->RemoveAllKeyBinds = RemoveAllKeyBinds;
    pTable->CreateMapMarker = CreateMapMarker;
    pTable->DeleteMapMarker = DeleteMapMarker;
    pTable->GetMapMarkerInfo = GetMapMarkerInfo;
    pTable->CreateScreenImage = CreateScreenImage;
    pTable->DeleteScreenImage = DeleteScreenImage;
    pTable->ShowScreenImage = ShowScreenImage;
    pTable->HideScreenImage = HideScreenImage;
    pTable->SetScreenImagePosition = SetScreenImagePosition;
    pTable->SetScreenImageOrigin = SetScreenImageOrigin;
    pTable->SetScreenImageAngle = SetScreenImageAngle;
    pTable->SetScreenImageAlpha = SetScreenImageAlpha;
    pTable->SetScreenImageFlag = SetScreenImageFlag;
    pTable->CreateScreenText = CreateScreenText;
    pTable->DeleteScreenText = DeleteScreenText;
    pTable->ShowScreenText = ShowScreenText;
    pTable->HideScreenText = HideScreenText;
    pTable->SetScreenTextPosition = SetScreenTextPosition;
    pTable->SetScreenTextColour = SetScreenTextColour;
    pTable->SetScreenTextFlag = SetScreenTextFlag;
    pTable->SetChannelEntry = SetChannelEntry;
    pTable->RemoveChannelEntry = RemoveChannelEntry;
}
