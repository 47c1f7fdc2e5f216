#include "server/entities/screen_text_table.h"

#include "server/entities/screen_image_table.h"
#include "server/net/network.h"
#include "transport/bit_stream.h"

CScreenTextTable* g_pScreenTextTable = nullptr;

void WriteScreenTextShow(RakNet::BitStream* out, uint32_t index, const ScreenText& text) {
    CNetwork::WriteMessageId(out, MSG_SCREEN_TEXT_SHOW);
    out->Write(static_cast<uint8_t>(index));
    WriteShownText(out, text.text);
    out->Write(text.nX);
    out->Write(text.nY);
    out->Write(text.nColour);
    out->Write(text.nFlag);
}

void WriteScreenTextPosition(RakNet::BitStream* out, uint32_t index, int32_t x, int32_t y) {
    CNetwork::WriteMessageId(out, MSG_SCREEN_TEXT_POSITION);
    out->Write(static_cast<uint8_t>(index));
    out->Write(x);
    out->Write(y);
}

void WriteScreenTextColour(RakNet::BitStream* out, uint32_t index, uint32_t colour) {
    CNetwork::WriteMessageId(out, MSG_SCREEN_TEXT_COLOUR);
    out->Write(static_cast<uint8_t>(index));
    out->Write(colour);
}

namespace {

auto HideWriter(uint32_t index) {
    return [index](RakNet::BitStream* out, const ScreenText*) {
        WriteScreenItemHide(out, MSG_SCREEN_TEXT_HIDE, index);
    };
}

auto ShowWriter(uint32_t index) {
    return [index](RakNet::BitStream* out, const ScreenText* pText) {
        WriteScreenTextShow(out, index, *pText);
    };
}

}  // namespace

int32_t CScreenTextTable::Create(int32_t index, const char* text, int32_t x, int32_t y,
                                 uint32_t colour, uint8_t flag) {
    if (text == nullptr) {
        return -1;
    }
    ScreenText record;
    record.text = text;
    record.nX = x;
    record.nY = y;
    record.nColour = colour;
    record.nFlag = flag;
    return m_Slots.Create(
        index, std::move(record), [this](uint32_t at, const ScreenText*) { HideFromAll(at); },
        [](uint32_t, const ScreenText*) {});
}

void CScreenTextTable::Destroy(uint32_t index) {
    m_Slots.Destroy(index, [this](uint32_t at, const ScreenText*) { HideFromAll(at); });
}

bool CScreenTextTable::ShowTo(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.ShowFor(index, pPlayer, MSG_SCREEN_TEXT_SHOW, ShowWriter(index));
}

bool CScreenTextTable::ShowToAll(uint32_t index) {
    return m_Slots.ShowForAll(index, MSG_SCREEN_TEXT_SHOW, ShowWriter(index));
}

bool CScreenTextTable::HideFrom(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, MSG_SCREEN_TEXT_HIDE, HideWriter(index));
}

bool CScreenTextTable::HideFromAll(uint32_t index) {
    return m_Slots.SendForAll(index, MSG_SCREEN_TEXT_HIDE, HideWriter(index));
}

bool CScreenTextTable::SetPositionForAll(uint32_t index, int32_t x, int32_t y) {
    return m_Slots.UpdateForAll(
        index, MSG_SCREEN_TEXT_POSITION,
        [&](ScreenText* pText) {
            pText->nX = x;
            pText->nY = y;
        },
        [&](RakNet::BitStream* out, const ScreenText*) {
            WriteScreenTextPosition(out, index, x, y);
        });
}

bool CScreenTextTable::SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, MSG_SCREEN_TEXT_POSITION,
                           [&](RakNet::BitStream* out, const ScreenText*) {
                               WriteScreenTextPosition(out, index, x, y);
                           });
}

bool CScreenTextTable::SetColourForAll(uint32_t index, uint32_t colour) {
    return m_Slots.UpdateForAll(
        index, MSG_SCREEN_TEXT_COLOUR, [&](ScreenText* pText) { pText->nColour = colour; },
        [&](RakNet::BitStream* out, const ScreenText*) {
            WriteScreenTextColour(out, index, colour);
        });
}

bool CScreenTextTable::SetColourFor(uint32_t index, uint32_t colour, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, MSG_SCREEN_TEXT_COLOUR,
                           [&](RakNet::BitStream* out, const ScreenText*) {
                               WriteScreenTextColour(out, index, colour);
                           });
}

bool CScreenTextTable::SetFlagForAll(uint32_t index, uint8_t flag) {
    return m_Slots.UpdateForAll(
        index, MSG_SCREEN_ITEM_FLAG, [&](ScreenText* pText) { pText->nFlag = flag; },
        [&](RakNet::BitStream* out, const ScreenText*) { WriteScreenItemFlag(out, index, flag); });
}

bool CScreenTextTable::SetFlagFor(uint32_t index, uint8_t flag, CPlayer* pPlayer) {
    return m_Slots.SendFor(
        index, pPlayer, MSG_SCREEN_ITEM_FLAG,
        [&](RakNet::BitStream* out, const ScreenText*) { WriteScreenItemFlag(out, index, flag); });
}
