// On-screen images: 128 named images with a position, an origin, an angle,
// an alpha and a flag. A plugin creates one (shown to nobody), then shows it
// to every player or to one, changes it for everybody (stored, and every
// player told) or for one player only (told; the record keeps its value),
// hides and destroys it. Who sees an image is the clients' state only.
#pragma once

#include <cstdint>
#include <string>

#include "server/entities/screen_item_table.h"

constexpr uint32_t kScreenImageCount = 128;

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

// 226: u8 index; the name; u16 x, y, originX, originY; f32 angle; u8 alpha;
// u8 flag.
void WriteScreenImageShow(COutgoingMessage* out, uint32_t index, const ScreenImage& image);
// 228 and 229: u8 index; u16 x; u16 y.
void WriteScreenImagePoint(COutgoingMessage* out, uint32_t index, int32_t x, int32_t y);
// 230: u8 index; f32 angle.
void WriteScreenImageAngle(COutgoingMessage* out, uint32_t index, float angle);
// 231: u8 index; u8 alpha.
void WriteScreenImageAlpha(COutgoingMessage* out, uint32_t index, uint8_t alpha);

// Indices 0 to 127; the show is 226, the hide 227.
class CScreenImageTable : public CScreenItemTable<ScreenImage, kScreenImageCount> {
public:
    explicit CScreenImageTable(const DisplayHooks* pHooks)
        : CScreenItemTable(pHooks, POOL_KIND_SCREEN_IMAGE, ServerMessage::ScreenImageShow,
                           ServerMessage::ScreenImageHide, &WriteScreenImageShow) {}

    // index -1 takes the lowest free index. An image at the index is
    // destroyed first (hidden from all, reported). Stores a copy of the name,
    // sends nothing, reports (5, index, 0). Answers the index, or -1 for an
    // index outside -1 to 127, a full table or a null name.
    int32_t Create(int32_t index, const char* name, int32_t x, int32_t y, int32_t originX,
                   int32_t originY, float angle, uint8_t alpha, uint8_t flag);
    // Destroy reports (5, index, 1).
    bool SetPositionForAll(uint32_t index, int32_t x, int32_t y);
    bool SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer);
    bool SetOriginForAll(uint32_t index, int32_t originX, int32_t originY);
    bool SetOriginFor(uint32_t index, int32_t originX, int32_t originY, CPlayer* pPlayer);
    bool SetAngleForAll(uint32_t index, float angle);
    bool SetAngleFor(uint32_t index, float angle, CPlayer* pPlayer);
    bool SetAlphaForAll(uint32_t index, uint8_t alpha);
    bool SetAlphaFor(uint32_t index, uint8_t alpha, CPlayer* pPlayer);
};
