/*
 * Writes the bodies of the on-screen image messages and implements creating and changing the
 * stored images. A body starts with the image index as a u8, which the 128 slots fit. Each ForAll
 * setter hands the shared item table two callbacks, one that stores the value in the record and
 * one that writes the message. The For setters pass only the writer, so a later show of the image
 * sends the stored value again and not the one that player was told.
 */
#include "server/entities/screen_image_table.h"

#include <utility>

void WriteScreenImageShow(COutgoingMessage* out, uint32_t index, const ScreenImage& image) {
    out->Write(static_cast<uint8_t>(index));
    WriteShownText(out, image.name);
    // The cast keeps the low 16 bits: -10 goes out as 65526 and 70000 as 4464, while the record
    // holds the full value.
    out->Write(static_cast<uint16_t>(image.nX));
    out->Write(static_cast<uint16_t>(image.nY));
    out->Write(static_cast<uint16_t>(image.nOriginX));
    out->Write(static_cast<uint16_t>(image.nOriginY));
    // These three go out with the types they are declared with, so changing a field's type in
    // ScreenImage would change the message layout.
    out->Write(image.fAngle);
    out->Write(image.nAlpha);
    out->Write(image.nFlag);
}

// One body serves both the position and the origin; only the message id that the calling setter
// passes tells them apart.
void WriteScreenImagePoint(COutgoingMessage* out, uint32_t index, int32_t x, int32_t y) {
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

int32_t CScreenImageTable::Create(int32_t index, const char* name, int32_t x, int32_t y,
                                  int32_t originX, int32_t originY, float angle, uint8_t alpha,
                                  uint8_t flag) {
    // Tested before the string is built, since a std::string must not be made from a null pointer,
    // and before Store, so that an image already at the index survives a refused call.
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
    return Store(index, std::move(image));
}

bool CScreenImageTable::SetPositionForAll(uint32_t index, int32_t x, int32_t y) {
    return UpdateForAll(
        index, ServerMessage::ScreenImagePosition,
        [&](ScreenImage* pImage) {
            pImage->nX = x;
            pImage->nY = y;
        },
        [&](COutgoingMessage* out) { WriteScreenImagePoint(out, index, x, y); });
}

bool CScreenImageTable::SetPositionFor(uint32_t index, int32_t x, int32_t y, CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenImagePosition,
                     [&](COutgoingMessage* out) { WriteScreenImagePoint(out, index, x, y); });
}

bool CScreenImageTable::SetOriginForAll(uint32_t index, int32_t originX, int32_t originY) {
    return UpdateForAll(
        index, ServerMessage::ScreenImageOrigin,
        [&](ScreenImage* pImage) {
            pImage->nOriginX = originX;
            pImage->nOriginY = originY;
        },
        [&](COutgoingMessage* out) { WriteScreenImagePoint(out, index, originX, originY); });
}

bool CScreenImageTable::SetOriginFor(uint32_t index, int32_t originX, int32_t originY,
                                     CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenImageOrigin, [&](COutgoingMessage* out) {
        WriteScreenImagePoint(out, index, originX, originY);
    });
}

bool CScreenImageTable::SetAngleForAll(uint32_t index, float angle) {
    return UpdateForAll(
        index, ServerMessage::ScreenImageAngle,
        [&](ScreenImage* pImage) { pImage->fAngle = angle; },
        [&](COutgoingMessage* out) { WriteScreenImageAngle(out, index, angle); });
}

bool CScreenImageTable::SetAngleFor(uint32_t index, float angle, CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenImageAngle,
                     [&](COutgoingMessage* out) { WriteScreenImageAngle(out, index, angle); });
}

bool CScreenImageTable::SetAlphaForAll(uint32_t index, uint8_t alpha) {
    return UpdateForAll(
        index, ServerMessage::ScreenImageAlpha,
        [&](ScreenImage* pImage) { pImage->nAlpha = alpha; },
        [&](COutgoingMessage* out) { WriteScreenImageAlpha(out, index, alpha); });
}

bool CScreenImageTable::SetAlphaFor(uint32_t index, uint8_t alpha, CPlayer* pPlayer) {
    return UpdateFor(index, pPlayer, ServerMessage::ScreenImageAlpha,
                     [&](COutgoingMessage* out) { WriteScreenImageAlpha(out, index, alpha); });
}
