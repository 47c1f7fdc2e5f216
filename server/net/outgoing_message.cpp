/*
 * The id is kept twice: written at the head of the stream, and as a member by which GetInfo looks
 * up the catalogue entry on each call.
 */
#include "server/net/outgoing_message.h"

#include "server/net/message_catalogue.h"
#include "server/net/network.h"

COutgoingMessage::COutgoingMessage(ServerMessage id) : m_Id(id) {
    CNetwork::WriteMessageId(&m_Stream, static_cast<int>(id));
}

const ServerMessageInfo& COutgoingMessage::GetInfo() const {
    return GetServerMessageInfo(m_Id);
}

void COutgoingMessage::WriteBytes(const void* data, unsigned int length) {
    m_Stream.Write(static_cast<const char*>(data), length);
}
