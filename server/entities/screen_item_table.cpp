/*
 * Writes the message bodies that on-screen images and texts have in common.
 */
#include "server/entities/screen_item_table.h"

#include <algorithm>

void WriteShownText(COutgoingMessage* out, const std::string& text) {
    // A text of 300 characters is cut to 254 and its length byte is 255; an empty text gives
    // length 1 and just the zero byte.
    const uint32_t length = std::min(static_cast<uint32_t>(text.size()), kMaxShownTextLength);
    out->Write(static_cast<uint8_t>(length + 1));
    out->WriteBytes(text.data(), length);
    out->Write(static_cast<uint8_t>(0));
}

void WriteScreenItemHide(COutgoingMessage* out, uint32_t index) {
    out->Write(static_cast<uint8_t>(index));
}

void WriteScreenItemFlag(COutgoingMessage* out, uint32_t index, uint8_t flag) {
    out->Write(static_cast<uint8_t>(index));
    out->Write(flag);
}
