// On-screen images: 128 named images with a position, an origin, an angle,
// an alpha and a flag. A plugin creates one (shown to nobody), then shows it
// to every player or to one, changes it for everybody (stored, and every
// player told) or for one player only (told; the record keeps its value),
// hides and destroys it. Who sees an image is the clients' state only.
#pragma once

#include <cstdint>
#include <string>

#include "server/entities/display_record_slots.h"

constexpr uint32_t kScreenImageCount = 128;
// A shown name or text travels as at most this many characters and a zero
// byte, its u8 length counting the zero.
constexpr uint32_t kMaxShownTextLength = 254;

struct ScreenImage {
    std::string name;  // the record's own copy, kept whole
    int32_t nX = 0;    // position and origin travel as their low 16 bits
    int32_t nY = 0;
    int32_t nOriginX = 0;
    int32_t nOriginY = 0;
    float fAngle = 0.0f;
    uint8_t nAlpha = 0;
    uint8_t nFlag = 0;
};

// u8 n = length + 1 (at most 255), then the first n - 1 characters and a
// zero byte: the text of 226 and 233.
void WriteShownText(COutgoingMessage* out, const std::string& text);
// 226: u8 index; the name; u16 x, y, originX, originY; f32 angle; u8 alpha;
// u8 flag.
void WriteScreenImageShow(COutgoingMessage* out, uint32_t index, const ScreenImage& image);
// 227 and 234: u8 index.
void WriteScreenItemHide(COutgoingMessage* out, uint32_t index);
// 228 and 229: u8 index; u16 x; u16 y.
void WriteScreenImagePoint(COutgoingMessage* out, uint32_t index, int32_t x,
                           int32_t y);
// 230: u8 index; f32 angle.
void WriteScreenImageAngle(COutgoingMessage* out, uint32_t index, float angle);
// 231: u8 index; u8 alpha.
void WriteScreenImageAlpha(COutgoingMessage* out, uint32_t index, uint8_t alpha);
// 232: u8 index; u8 flag.
void WriteScreenItemFlag(COutgoingMessage* out, uint32_t index, uint8_t flag);

// Every operation that names an index or a player answers false, sending
// nothing, for an index outside 0 to 127 or a null player; otherwise true.
// The For forms send to one player whatever the index holds; the ForAll
// forms do nothing for an index without an image.
class CScreenImageTable {
public:
    explicit CScreenImageTable(const DisplayHooks* pHooks)
        : m_Slots(pHooks, POOL_KIND_SCREEN_IMAGE) {}

    // index -1 takes the lowest free index. An image at the index is
    // destroyed first (hidden from all, reported). Stores a copy of the name,
    // sends nothing, reports (5, index, 0). Answers the index, or -1 for an
    // index outside -1 to 127, a full table or a null name.
    int32_t Create(int32_t index, const char* name, int32_t x, int32_t y, int32_t originX,
                   int32_t originY, float angle, uint8_t alpha, uint8_t flag);
    // Hidden from all, reported (5, index, 1), then unset.
    void Destroy(uint32_t index);
    ScreenImage* Get(uint32_t index) { return m_Slots.Get(index); }

    // 226 with the stored values; nothing for an index without an image.
    bool ShowTo(uint32_t index, CPlayer* pPlayer);
    bool ShowToAll(uint32_t index);
    bool HideFrom(uint32_t index, CPlayer* pPlayer);
    bool HideFromAll(uint32_t index);
    bool SetPositionForAll(uint32_t index, int32_t x, int32_t y);
    bool SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer);
    bool SetOriginForAll(uint32_t index, int32_t originX, int32_t originY);
    bool SetOriginFor(uint32_t index, int32_t originX, int32_t originY, CPlayer* pPlayer);
    bool SetAngleForAll(uint32_t index, float angle);
    bool SetAngleFor(uint32_t index, float angle, CPlayer* pPlayer);
    bool SetAlphaForAll(uint32_t index, uint8_t alpha);
    bool SetAlphaFor(uint32_t index, uint8_t alpha, CPlayer* pPlayer);
    bool SetFlagForAll(uint32_t index, uint8_t flag);
    bool SetFlagFor(uint32_t index, uint8_t flag, CPlayer* pPlayer);

private:
    CDisplayRecordSlots<ScreenImage, kScreenImageCount> m_Slots;
};

// The server's on-screen images, made at its construction and deleted at its
// shutdown; null outside that time.
extern CScreenImageTable* g_pScreenImageTable;
