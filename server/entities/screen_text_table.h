// On-screen texts: 256 texts with a position, a colour and a flag, driven by
// the plugins as the on-screen images are (create, show, update for all or
// for one player, hide, destroy). The flag update is the images' message 232.
#pragma once

#include <cstdint>
#include <string>

#include "server/entities/screen_item_table.h"

constexpr uint32_t kScreenTextCount = 256;

struct ScreenText {
    std::string text;  // the record's own copy, kept whole
    int32_t nX = 0;
    int32_t nY = 0;
    uint32_t nColour = 0;
    uint8_t nFlag = 0;
};

// 233: u8 index; the text (as the image name of 226); i32 x; i32 y;
// u32 colour; u8 flag.
void WriteScreenTextShow(COutgoingMessage* out, uint32_t index, const ScreenText& text);
// 235: u8 index; i32 x; i32 y.
void WriteScreenTextPosition(COutgoingMessage* out, uint32_t index, int32_t x, int32_t y);
// 236: u8 index; u32 colour.
void WriteScreenTextColour(COutgoingMessage* out, uint32_t index, uint32_t colour);

// Indices 0 to 255; the show is 233, the hide 234.
class CScreenTextTable : public CScreenItemTable<ScreenText, kScreenTextCount> {
public:
    explicit CScreenTextTable(const DisplayHooks* pHooks)
        : CScreenItemTable(pHooks, POOL_KIND_SCREEN_TEXT, ServerMessage::ScreenTextShow,
                           ServerMessage::ScreenTextHide, &WriteScreenTextShow) {}

    // As CScreenImageTable::Create, reporting (6, index, 0); -1 for a null text.
    int32_t Create(int32_t index, const char* text, int32_t x, int32_t y, uint32_t colour,
                   uint8_t flag);
    bool SetPositionForAll(uint32_t index, int32_t x, int32_t y);
    bool SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer);
    bool SetColourForAll(uint32_t index, uint32_t colour);
    bool SetColourFor(uint32_t index, uint32_t colour, CPlayer* pPlayer);
};
