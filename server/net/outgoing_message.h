#pragma once

#include "server/net/server_messages.h"
#include "transport/bit_stream.h"

struct ServerMessageInfo;

// One server message on its way out: it writes its own id first, so that
// a writer only adds the payload, and it carries the id to the send calls,
// which take the message's reliability, priority and channel from the list.
class COutgoingMessage {
public:
    explicit COutgoingMessage(ServerMessage id);
    COutgoingMessage(const COutgoingMessage&) = delete;
    COutgoingMessage& operator=(const COutgoingMessage&) = delete;

    ServerMessage GetId() const { return m_Id; }
    const ServerMessageInfo& GetInfo() const;

    // Payload fields, after the id.
    template <class T>
    void Write(const T& value) {
        m_Stream.Write(value);
    }
    void WriteBytes(const void* data, unsigned int length);
    // For the field writers of wire.h and of each entity's message.
    RakNet::BitStream* Stream() { return &m_Stream; }

    // The whole message, id first; bits are rounded up to whole bytes.
    const unsigned char* GetData() const { return m_Stream.GetData(); }
    unsigned int GetLength() const { return m_Stream.GetNumberOfBytesUsed(); }

private:
    ServerMessage m_Id;
    RakNet::BitStream m_Stream;
};
