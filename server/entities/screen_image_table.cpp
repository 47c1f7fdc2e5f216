/*
 * Keeps a record for each on-screen image and builds the messages that tell clients about it. The
 * free writers only lay the fields of one message into the buffer; the table's methods pair a
 * message id with a writer and hand both to m_Slots, which checks the index and the player and
 * does the sending. A change for everybody goes through UpdateForAll, which stores and sends,
 * while a change for one player goes through SendFor and leaves the record alone. Create has to
 * come before a show, since a show is written from the stored record.
 */
#include "server/entities/screen_image_table.h"

#include <algorithm>


CScreenImageTable* g_pScreenImageTable = nullptr;

// The cap keeps length + 1 within the length byte. A text of 300 characters is cut to 254, so the
// bytes are 255, the 254 characters and the zero; an empty text is the byte 1 and the zero.
void WriteShownText(COutgoingMessage* out, const std::string& text) {
    const uint32_t length =
        std::min(static_cast<uint32_t>(text.size()), kMaxShownTextLength);
    out->Write(static_cast<uint8_t>(length + 1));
    out->WriteBytes(text.data(), length);
    out->Write(static_cast<uint8_t>(0));
}

void WriteScreenImageShow(COutgoingMessage* out, uint32_t index, const ScreenImage& image) {
    // Indices stop at 127, so the cast to a byte loses nothing.
    out->Write(static_cast<uint8_t>(index));
    WriteShownText(out, image.name);
    // The casts keep the low 16 bits: -1 travels as 65535 and 70000 as 4464.
    out->Write(static_cast<uint16_t>(image.nX));
    out->Write(static_cast<uint16_t>(image.nY));
    out->Write(static_cast<uint16_t>(image.nOriginX));
    out->Write(static_cast<uint16_t>(image.nOriginY));
    out->Write(image.fAngle);
    out->Write(image.nAlpha);
    out->Write(image.nFlag);
}

void WriteScreenItemHide(COutgoingMessage* out, uint32_t index) {
    out->Write(static_cast<uint8_t>(index));
}

// Serves both the position and the origin message; only the message id the caller passes tells
// them apart.
void WriteScreenImagePoint(COutgoingMessage* out, uint32_t index, int32_t x,
                           int32_t y) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(static_cast<uint16_t>(x));
    out->Write(static_cast<uint16_t>(y));
}

void WriteScreenImageAngle(COutgoingMessage* out, uint32_t index, float angle) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(angle);
}

void WriteScreenImageAlpha(COutgoingMessage* out, uint32_t index, uint8_t alpha) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(alpha);
}

void WriteScreenItemFlag(COutgoingMessage* out, uint32_t index, uint8_t flag) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(flag);
}

namespace {

// The hide of one image, to whoever the slots' send picks.
auto HideWriter(uint32_t index) {
    // The index is captured by value because the returned writer runs after this function's
    // parameter is gone.
    return [index](COutgoingMessage* out, const ScreenImage*) {
        WriteScreenItemHide(out, index);
    };
}

}  // namespace

int32_t CScreenImageTable::Create(int32_t index, const char* name, int32_t x, int32_t y,
                                  int32_t originX, int32_t originY, float angle, uint8_t alpha,
                                  uint8_t flag) {
    // Tested before anything else, since a std::string cannot be assigned from a null pointer. An
    // image already at the index is left as it was.
    if (name == nullptr) {
        return -1;
    }
    ScreenImage image;
    image.name = name;
    image.nX = x;
    image.nY = y;
    image.nOriginX = originX;
    image.nOriginY = originY;
    image.fAngle = angle;
    image.nAlpha = alpha;
    image.nFlag = flag;
    // The first callback hides the image that is being replaced; the second does nothing, because
    // a new image is on no screen until it is shown.
    return m_Slots.Create(
        index, std::move(image), [this](uint32_t at, const ScreenImage*) { HideFromAll(at); },
        [](uint32_t, const ScreenImage*) {});
}

// The hide has to run while the record is still set, as HideFromAll does nothing for an index
// without an image.
void CScreenImageTable::Destroy(uint32_t index) {
    m_Slots.Destroy(index, [this](uint32_t at, const ScreenImage*) { HideFromAll(at); });
}

bool CScreenImageTable::ShowTo(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.ShowFor(index, pPlayer, ServerMessage::ScreenImageShow,
                           [index](COutgoingMessage* out, const ScreenImage* pImage) {
                               // The writer dereferences the record, which is why a show uses
                               // ShowFor and not SendFor: SendFor sends even when the index is
                               // empty.
                               WriteScreenImageShow(out, index, *pImage);
                           });
}

bool CScreenImageTable::ShowToAll(uint32_t index) {
    return m_Slots.ShowForAll(index, ServerMessage::ScreenImageShow,
                              [index](COutgoingMessage* out, const ScreenImage* pImage) {
                                  WriteScreenImageShow(out, index, *pImage);
                              });
}

// The message needs no record, so it is sent to the player even for an index that holds no image.
bool CScreenImageTable::HideFrom(uint32_t index, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenImageHide, HideWriter(index));
}

bool CScreenImageTable::HideFromAll(uint32_t index) {
    return m_Slots.SendForAll(index, ServerMessage::ScreenImageHide, HideWriter(index));
}

// The first callback stores the full 32-bit values and the second writes the message from the same
// arguments. Both capture by reference, so they must run before this call returns.
bool CScreenImageTable::SetPositionForAll(uint32_t index, int32_t x, int32_t y) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenImagePosition,
        [&](ScreenImage* pImage) {
            pImage->nX = x;
            pImage->nY = y;
        },
        [&](COutgoingMessage* out, const ScreenImage*) {
            WriteScreenImagePoint(out, index, x, y);
        });
}

// The record is not touched, so a later ShowTo puts the image back at the stored position for this
// player.
bool CScreenImageTable::SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenImagePosition,
                           [&](COutgoingMessage* out, const ScreenImage*) {
                               WriteScreenImagePoint(out, index, x, y);
                           });
}

// Works as SetPositionForAll does, with the origin's fields and message id but the same
// two-coordinate writer.
bool CScreenImageTable::SetOriginForAll(uint32_t index, int32_t originX, int32_t originY) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenImageOrigin,
        [&](ScreenImage* pImage) {
            pImage->nOriginX = originX;
            pImage->nOriginY = originY;
        },
        [&](COutgoingMessage* out, const ScreenImage*) {
            WriteScreenImagePoint(out, index, originX, originY);
        });
}

bool CScreenImageTable::SetOriginFor(uint32_t index, int32_t originX, int32_t originY,
                                     CPlayer* pPlayer) {
    return m_Slots.SendFor(
        index, pPlayer, ServerMessage::ScreenImageOrigin, [&](COutgoingMessage* out, const ScreenImage*) {
            WriteScreenImagePoint(out, index, originX, originY);
        });
}

// The angle is stored and sent as the same float, with no rounding or range limit.
bool CScreenImageTable::SetAngleForAll(uint32_t index, float angle) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenImageAngle, [&](ScreenImage* pImage) { pImage->fAngle = angle; },
        [&](COutgoingMessage* out, const ScreenImage*) {
            WriteScreenImageAngle(out, index, angle);
        });
}

bool CScreenImageTable::SetAngleFor(uint32_t index, float angle, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenImageAngle,
                           [&](COutgoingMessage* out, const ScreenImage*) {
                               WriteScreenImageAngle(out, index, angle);
                           });
}

bool CScreenImageTable::SetAlphaForAll(uint32_t index, uint8_t alpha) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenImageAlpha, [&](ScreenImage* pImage) { pImage->nAlpha = alpha; },
        [&](COutgoingMessage* out, const ScreenImage*) {
            WriteScreenImageAlpha(out, index, alpha);
        });
}

// As with the position, the next show replaces this alpha with the stored one.
bool CScreenImageTable::SetAlphaFor(uint32_t index, uint8_t alpha, CPlayer* pPlayer) {
    return m_Slots.SendFor(index, pPlayer, ServerMessage::ScreenImageAlpha,
                           [&](COutgoingMessage* out, const ScreenImage*) {
                               WriteScreenImageAlpha(out, index, alpha);
                           });
}

// The message id and its writer are used by the on-screen texts too, so a change to the form
// affects both kinds.
bool CScreenImageTable::SetFlagForAll(uint32_t index, uint8_t flag) {
    return m_Slots.UpdateForAll(
        index, ServerMessage::ScreenItemFlag, [&](ScreenImage* pImage) { pImage->nFlag = flag; },
        [&](COutgoingMessage* out, const ScreenImage*) { WriteScreenItemFlag(out, index, flag); });
}

bool CScreenImageTable::SetFlagFor(uint32_t index, uint8_t flag, CPlayer* pPlayer) {
    return m_Slots.SendFor(
        index, pPlayer, ServerMessage::ScreenItemFlag,
        [&](COutgoingMessage* out, const ScreenImage*) { WriteScreenItemFlag(out, index, flag); });
}
