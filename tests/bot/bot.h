// A game client for tests and load drivers: connects to a server on
// 127.0.0.1 with the transport's client role, sends a join request and any
// client message, and keeps every server message it receives as (id,
// payload) in arrival order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace RakNet {
class RakPeerInterface;
}

typedef std::vector<uint8_t> Bytes;

struct BotMessage {
    int id = 0;
    Bytes payload;
};

// The fields of a join request; the defaults make a request the server accepts.
struct JoinOptions {
    uint32_t magic = 0x030DC532;
    uint32_t version = 66215;
    std::string password;
    bool hasUniqueId1 = true;
    std::string uniqueId1 = "bot-unique-id-1";
    bool hasUniqueId2 = true;
    std::string uniqueId2 = "bot-unique-id-2";
    // Sent in place of the name's real length when 0 or more.
    int nameLengthOverride = -1;
};

class Bot {
public:
    // The bot's socket is bound to localHost, an address in 127.0.0.0/8,
    // so that bots can stand for clients at distinct addresses.
    explicit Bot(const std::string& localHost = "127.0.0.1");
    ~Bot();
    Bot(const Bot&) = delete;
    Bot& operator=(const Bot&) = delete;

    // Connects with the password (sent with its zero byte, as the game
    // does). Answers true once the server accepted the connection.
    bool Connect(int port, const std::string& password = "", int timeoutMs = 5000);
    // The transport's answer to the last Connect (accepted, wrong password,
    // banned, ...), 0 when none came.
    int GetConnectResult() const { return m_nConnectResult; }

    // The join request 152.
    void Join(const std::string& name, const JoinOptions& options = JoinOptions());
    static Bytes MakeJoinPayload(const std::string& name, const JoinOptions& options);

    // Any client message: the id (two bytes from 256 on) and the payload.
    void Send(int id, const Bytes& payload = Bytes());
    // Closes the connection, with the transport's disconnection notice.
    void Disconnect();
    // How long the connection may stay silent before the transport reports
    // it lost; short values let tests see a silent close quickly.
    void SetTimeout(uint32_t ms);

    // Takes in everything received so far, waiting up to waitMs for more.
    void Pump(int waitMs = 0);
    // The first message with the id (received before or during the wait).
    std::optional<BotMessage> WaitFor(int id, int timeoutMs);
    // Waits until the server ended the connection (notice or loss).
    bool WaitForClose(int timeoutMs);
    // Collects for the whole period (to show that something did not come).
    void Collect(int periodMs);

    const std::vector<BotMessage>& Messages() const { return m_Messages; }
    int Count(int id) const;
    std::vector<BotMessage> All(int id) const;
    void ClearMessages() { m_Messages.clear(); }

    bool IsConnected() const { return m_bConnected; }
    // The bot's peer, for transport plugins such as the file receiver.
    RakNet::RakPeerInterface* GetPeer() const { return m_pPeer; }
    bool IsClosed() const { return m_bClosed; }
    // 21 when the server closed with a notice, 22 when the connection was lost.
    int GetCloseReason() const { return m_nCloseReason; }

    // Ids of 256 and more arrive as two bytes: 133 + id / 256, then id & 0xFF.
    static int DecodeMessageId(const uint8_t* data, unsigned int length, unsigned int* idLength);

private:
    void TakePacket(const uint8_t* data, unsigned int length);

    RakNet::RakPeerInterface* m_pPeer = nullptr;
    int m_nPort = 0;
    bool m_bConnected = false;
    bool m_bClosed = false;
    int m_nCloseReason = 0;
    int m_nConnectResult = 0;
    std::vector<BotMessage> m_Messages;
};

// Payload writers for the bytes a test expects, in the same conventions:
// big-endian numbers and u8, u16 or u32-length texts.
void PutU16(Bytes* out, uint16_t value);
void PutU32(Bytes* out, uint32_t value);
void PutF32(Bytes* out, float value);
void PutText8(Bytes* out, const std::string& text);
// A u16 length (declaredLength in its place when 0 or more) and the text.
void PutText16(Bytes* out, const std::string& text, int declaredLength = -1);
// The same as a payload of its own.
Bytes Text16(const std::string& text, int declaredLength = -1);
void PutText32(Bytes* out, const std::string& text);

// Payload readers for tests: big-endian numbers and u8-length texts.
class PayloadReader {
public:
    explicit PayloadReader(const Bytes& bytes) : m_Bytes(bytes) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    float F32();
    std::string Text8();
    Bytes Raw(size_t n);
    size_t Remaining() const { return m_nOffset < m_Bytes.size() ? m_Bytes.size() - m_nOffset : 0; }
    bool Failed() const { return m_bFailed; }

private:
    const Bytes& m_Bytes;
    size_t m_nOffset = 0;
    bool m_bFailed = false;
};

// The text of a chat line the bot received (message 202: the colour, then
// a u32 length and the text); empty when the payload is too short for it.
std::string ChatLineText(const BotMessage& line);
