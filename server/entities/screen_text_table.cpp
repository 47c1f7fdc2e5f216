/*
 * Keeps a record for each on-screen text and builds the messages that tell clients about it. The
 * methods pair a message id with a writer and pass both to m_Slots, which checks the index and the
 * player and sends. The text, hide and flag writers come from the image table's header, so only
 * the show, position and colour forms are defined here.
 */
#include "server/entities/screen_text_table.h"

#include "server/entities/screen_image_table.h"

CScreenTextTable* g_pScreenTextTable = nullptr;

// The index fits its byte because the table ends at 255. Unlike an image's, the coordinates go out
// as full 32-bit values, so -1 arrives as -1.
void WriteScreenTextShow(COutgoingMessage* out, uint32_t index, const ScreenText& text) {
    out->Write(static_cast<uint8_t>(index));
    WriteShownText(out, text.text);
    out->Write(text.nX);
    out->Write(text.nY);
    out->Write(text.nColour);
    out->Write(text.nFlag);
}

void WriteScreenTextPosition(COutgoingMessage* out, uint32_t index, int32_t x, int32_t y) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(x);
    out->Write(y);
}

void WriteScreenTextColour(COutgoingMessage* out, uint32_t index, uint32_t colour) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(colour);
}

namespace {

auto HideWriter(uint32_t index) {
    return [index](COutgoingMessage* out, const ScreenText*) {
        WriteScreenItemHide(out, index);
    };
}

// Dereferences the record, so it may only be used with the show operations, which send nothing for
// an empty index.
auto ShowWriter(uint32_t index) {
    return [index](COutgoingMessage* out, const ScreenText* pText) {
        WriteScreenTextShow(out, index, *pText);
    };
}

}  // namespace

int32_t CScreenTextTable::Create(int32_t index, const char* text, int32_t x, int32_t y,
                                 uint32_t colour, uint8_t flag) {
    // Refused before the slots are touched, so a text already at the index survives a failed call.
    if (text == nullptr) {
        return -1;
    }
    ScreenText record;
    record.text = text;
    record.nX = x;
    record.nY = y;
    record.nColour = colour;
    record.nFlag = flag;
    // The first callback hides a text that is being replaced; the second is empty, since the new
    // one is not shown yet.
    return m_Slots.Create(
        index, std::move(record), [this](uint32_t at, const ScreenText*) { HideFromAll(at); },
        [](uint32_t, const ScreenText*) {});
}

// The hide runs before the record is unset, because HideFromAll skips an index without a text.
void CScreenTextTable::Destroy(uint32_t index) {
    m_Slots.Destroy(index, [this](uint32_t at, const ScreenText*) { HideFromAll(at); });
}

bool CScreenTextTable::ShowTo(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.ShowFor(index, pPlayer, ServerMessage::ScreenTextShow, ShowWriter(index));
}

bool CScreenTextTable::ShowToAll(uint32_t index) {
    return m_Slots.ShowForAll(index, ServerMessage::ScreenTextShow, ShowWriter(index));
}

bool CScreenTextTable::HideFrom(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenTextHide, HideWriter(index));
}

bool CScreenTextTable::HideFromAll(uint32_t index) {
    return m_Slots.SendForAll(index, ServerMessage::ScreenTextHide, HideWriter(index));
}

// Stores first, then writes the message from the same arguments; the callbacks capture by
// reference and must run within this call.
bool CScreenTextTable::SetPositionForAll(uint32_t index, int32_t x, int32_t y) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenTextPosition,
        [&](ScreenText* pText) {
            pText->nX = x;
            pText->nY = y;
        },
        [&](COutgoingMessage* out, const ScreenText*) {
            WriteScreenTextPosition(out, index, x, y);
        });
}

// Leaves the record alone, so a later show returns the text to its stored position for this
// player.
bool CScreenTextTable::SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenTextPosition,
                           [&](COutgoingMessage* out, const ScreenText*) {
                               WriteScreenTextPosition(out, index, x, y);
                           });
}

bool CScreenTextTable::SetColourForAll(uint32_t index, uint32_t colour) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenTextColour, [&](ScreenText* pText) { pText->nColour = colour; },
        [&](COutgoingMessage* out, const ScreenText*) {
            WriteScreenTextColour(out, index, colour);
        });
}

// The stored colour stays, and the next show brings it back.
bool CScreenTextTable::SetColourFor(uint32_t index, uint32_t colour, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenTextColour,
                           [&](COutgoingMessage* out, const ScreenText*) {
                               WriteScreenTextColour(out, index, colour);
                           });
}

bool CScreenTextTable::SetFlagForAll(uint32_t index, uint8_t flag) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenItemFlag, [&](ScreenText* pText) { pText->nFlag = flag; },
        [&](COutgoingMessage* out, const ScreenText*) { WriteScreenItemFlag(out, index, flag); });
}

bool CScreenTextTable::SetFlagFor(uint32_t index, uint8_t flag, CPlayer* pPlayer) {
    return m_Slots.SendFor(
        index, pPlayer, ServerMessage::ScreenItemFlag,
        [&](COutgoingMessage* out, const ScreenText*) { WriteScreenItemFlag(out, index, flag); });
}
