/*
 * Writes the on-screen text messages and implements creating and changing the stored texts on top
 * of the shared item table. A ForAll setter supplies one callback to store the value and one to
 * write the message; a For setter supplies only the writer, leaving the record alone. The index
 * goes out as a u8, whose range the 256 slots use exactly.
 */
#include "server/entities/screen_text_table.h"

#include <utility>

void WriteScreenTextShow(COutgoingMessage* out, uint32_t index, const ScreenText& text) {
    out->Write(static_cast<uint8_t>(index));
    WriteShownText(out, text.text);
    // Coordinates go out as full int32 values here, unlike the 16-bit ones of the images, so -10
    // or 70000 arrives whole.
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

int32_t CScreenTextTable::Create(int32_t index, const char* text, int32_t x, int32_t y,
                                 uint32_t colour, uint8_t flag) {
    // The refusal comes before Store, which would destroy the item already at the index.
    if (text == nullptr) {
        return -1;
    }
    ScreenText record;
    record.text = text;
    record.nX = x;
    record.nY = y;
    record.nColour = colour;
    record.nFlag = flag;
    return Store(index, std::move(record));
}

bool CScreenTextTable::SetPositionForAll(uint32_t index, int32_t x, int32_t y) {
    return UpdateForAll(
        index, ServerMessage::ScreenTextPosition,
        [&](ScreenText* pText) {
            pText->nX = x;
            pText->nY = y;
        },
        [&](COutgoingMessage* out) { WriteScreenTextPosition(out, index, x, y); });
}

bool CScreenTextTable::SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenTextPosition,
                     [&](COutgoingMessage* out) { WriteScreenTextPosition(out, index, x, y); });
}

bool CScreenTextTable::SetColourForAll(uint32_t index, uint32_t colour) {
    return UpdateForAll(
        index, ServerMessage::ScreenTextColour, [&](ScreenText* pText) { pText->nColour = colour; },
        [&](COutgoingMessage* out) { WriteScreenTextColour(out, index, colour); });
}

bool CScreenTextTable::SetColourFor(uint32_t index, uint32_t colour, CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenTextColour,
                     [&](COutgoingMessage* out) { WriteScreenTextColour(out, index, colour); });
}
