#include "tests/bot/bot.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "server/net/client_messages.h"
#include "transport/bit_stream.h"
#include "transport/rak_peer_interface.h"

namespace {

const char* const kHost = "127.0.0.1";
const int kPollMs = 5;
// A first byte from 134 to 144 announces a two-byte id, (first - 133) * 256 + second. That covers
// ids 256 to 3071.
const uint8_t kFirstTwoByteId = 134;
const uint8_t kLastTwoByteId = 144;
const uint8_t kTwoByteIdBase = 133;

// Each of these ends the wait in Connect, whether the server accepted or refused.
bool IsConnectAnswer(int id) {
    return id == RakNet::ID_CONNECTION_REQUEST_ACCEPTED || id == RakNet::ID_INVALID_PASSWORD ||
           id == RakNet::ID_CONNECTION_BANNED || id == RakNet::ID_CONNECTION_ATTEMPT_FAILED ||
           id == RakNet::ID_NO_FREE_INCOMING_CONNECTIONS;
}

typedef std::chrono::steady_clock Clock;

bool Before(Clock::time_point deadline) {
    return Clock::now() < deadline;
}

Clock::time_point After(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

Bot::Bot(const std::string& localHost) {
    m_pPeer = RakNet::RakPeerInterface::GetInstance();
    RakNet::SocketDescriptor sd(0, localHost.c_str());
    if (m_pPeer->Startup(1, &sd, 1) != RakNet::RAKNET_STARTED) {
        RakNet::RakPeerInterface::DestroyInstance(m_pPeer);
        m_pPeer = nullptr;
    }
}

Bot::~Bot() {
    if (m_pPeer != nullptr) {
        RakNet::RakPeerInterface::DestroyInstance(m_pPeer);
    }
}

bool Bot::Connect(int port, const std::string& password, int timeoutMs) {
    if (m_pPeer == nullptr) {
        return false;
    }
    m_nPort = port;
    m_nConnectResult = 0;
    // The length sent includes the password's terminator.
    if (m_pPeer->Connect(kHost, static_cast<unsigned short>(port), password.c_str(),
                         static_cast<int>(password.size()) + 1) !=
        RakNet::CONNECTION_ATTEMPT_STARTED) {
        return false;
    }
    // Ends at the first answer of either kind. A result still 0 afterwards means that the time ran
    // out.
    for (Clock::time_point deadline = After(timeoutMs);
         Before(deadline) && m_nConnectResult == 0;) {
        Pump(kPollMs);
    }
    return m_bConnected;
}

Bytes Bot::MakeJoinPayload(const std::string& name, const JoinOptions& options) {
    RakNet::BitStream bs;
    bs.Write(options.magic);
    bs.Write(options.version);
    // An override makes the length byte disagree with the text: with 200 and the name "Bob", the
    // byte says 200 and three characters follow.
    uint8_t nameLength = static_cast<uint8_t>(
        options.nameLengthOverride >= 0 ? options.nameLengthOverride : name.size());
    bs.Write(nameLength);
    bs.Write(name.data(), static_cast<unsigned int>(name.size()));
    bs.Write(static_cast<uint8_t>(options.password.size()));
    bs.Write(options.password.data(), static_cast<unsigned int>(options.password.size()));
    bs.Write(options.hasUniqueId1);
    // The second id, flag included, is written only when the first is present.
    if (options.hasUniqueId1) {
        bs.Write(static_cast<uint8_t>(options.uniqueId1.size()));
        bs.Write(options.uniqueId1.data(), static_cast<unsigned int>(options.uniqueId1.size()));
        bs.Write(options.hasUniqueId2);
        if (options.hasUniqueId2) {
            bs.Write(static_cast<uint8_t>(options.uniqueId2.size()));
            bs.Write(options.uniqueId2.data(), static_cast<unsigned int>(options.uniqueId2.size()));
        }
    }
    const uint8_t* data = bs.GetData();
    return Bytes(data, data + bs.GetNumberOfBytesUsed());
}

void Bot::Join(const std::string& name, const JoinOptions& options) {
    Send(ClientMessageId(ClientMessage::PlayerJoinRequest), MakeJoinPayload(name, options));
}

void Bot::Send(int id, const Bytes& payload) {
    if (m_pPeer == nullptr) {
        return;
    }
    Bytes packet;
    if (id < 256) {
        packet.push_back(static_cast<uint8_t>(id));
    } else {
        // Id 300 goes out as 134 and 44, since 300 = 1 * 256 + 44; DecodeMessageId reverses this.
        packet.push_back(static_cast<uint8_t>(kTwoByteIdBase + id / 256));
        packet.push_back(static_cast<uint8_t>(id & 0xFF));
    }
    packet.insert(packet.end(), payload.begin(), payload.end());
    m_pPeer->Send(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()),
                  RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                  RakNet::SystemAddress(kHost, static_cast<uint16_t>(m_nPort)), false);
}

void Bot::Disconnect() {
    if (m_pPeer != nullptr && m_bConnected) {
        m_pPeer->CloseConnection(RakNet::SystemAddress(kHost, static_cast<uint16_t>(m_nPort)), true,
                                 0, RakNet::LOW_PRIORITY);
        // Cleared at once, without waiting for a notice. m_bClosed is not touched, so WaitForClose
        // does not take this for a close by the server.
        m_bConnected = false;
    }
}

void Bot::SetTimeout(uint32_t ms) {
    if (m_pPeer != nullptr) {
        m_pPeer->SetTimeoutTime(ms, RakNet::SystemAddress(kHost, static_cast<uint16_t>(m_nPort)));
    }
}

int Bot::DecodeMessageId(const uint8_t* data, unsigned int length, unsigned int* idLength) {
    if (length == 0) {
        *idLength = 0;
        return -1;
    }
    // A lone byte in this range has no second half and is answered as a plain one-byte id.
    if (data[0] >= kFirstTwoByteId && data[0] <= kLastTwoByteId && length >= 2) {
        *idLength = 2;
        return (data[0] - kTwoByteIdBase) * 256 + data[1];
    }
    *idLength = 1;
    return data[0];
}

void Bot::TakePacket(const uint8_t* data, unsigned int length) {
    unsigned int idLength = 0;
    int id = DecodeMessageId(data, length, &idLength);
    if (id < 0) {
        return;
    }
    // The order matters: connection answers and closing notices are taken out first, since the
    // test for low ids further down would drop them unseen.
    if (IsConnectAnswer(id)) {
        m_nConnectResult = id;
        m_bConnected = id == RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
        return;
    }
    if (id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST) {
        m_bConnected = false;
        m_bClosed = true;
        m_nCloseReason = id;
        return;
    }
    if (id < kFirstTwoByteId) {
        return;  // the transport's own notices
    }
    BotMessage message;
    message.id = id;
    // The payload is copied without its id, so the message stays valid after Pump releases the
    // packet.
    message.payload.assign(data + idLength, data + length);
    m_Messages.push_back(std::move(message));
}

// Returns as soon as a round has brought at least one packet, otherwise after waitMs. With 0 it
// empties the queue once and does not sleep.
void Bot::Pump(int waitMs) {
    if (m_pPeer == nullptr) {
        return;
    }
    Clock::time_point deadline = After(waitMs);
    do {
        bool any = false;
        while (RakNet::Packet* packet = m_pPeer->Receive()) {
            TakePacket(packet->data, packet->length);
            m_pPeer->DeallocatePacket(packet);
            any = true;
        }
        if (!any && waitMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (any) {
            break;
        }
    } while (Before(deadline));
}

// Messages that arrived before the call count as well, and a match is copied, not removed: a
// second call for the same id answers the same message again. Even with a timeout of 0 the queue
// is checked once.
std::optional<BotMessage> Bot::WaitFor(int id, int timeoutMs) {
    Clock::time_point deadline = After(timeoutMs);
    for (;;) {
        Pump(0);
        for (const BotMessage& message : m_Messages) {
            if (message.id == id) {
                return message;
            }
        }
        if (!Before(deadline)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

bool Bot::WaitForClose(int timeoutMs) {
    for (Clock::time_point deadline = After(timeoutMs); !m_bClosed && Before(deadline);) {
        Pump(kPollMs);
    }
    return m_bClosed;
}

// Pump returns early when something arrives, so it is repeated until the whole period has passed.
void Bot::Collect(int periodMs) {
    for (Clock::time_point deadline = After(periodMs); Before(deadline);) {
        Pump(kPollMs);
    }
}

// Counts what has been taken so far and does not pump, so run Collect or a wait first.
int Bot::Count(int id) const {
    int n = 0;
    for (const BotMessage& message : m_Messages) {
        n += message.id == id ? 1 : 0;
    }
    return n;
}

std::vector<BotMessage> Bot::All(int id) const {
    std::vector<BotMessage> out;
    for (const BotMessage& message : m_Messages) {
        if (message.id == id) {
            out.push_back(message);
        }
    }
    return out;
}

// Reading past the end answers 0 and sets the failure flag, which no read here clears. A test can
// therefore read a whole message and check once at the end.
uint8_t PayloadReader::U8() {
    if (m_nOffset + 1 > m_Bytes.size()) {
        m_bFailed = true;
        return 0;
    }
    return m_Bytes[m_nOffset++];
}

uint16_t PayloadReader::U16() {
    // Read in a statement of its own because C++ does not fix which operand of "|" is evaluated
    // first. The bytes 1 and 2 give 258.
    uint16_t high = U8();
    return static_cast<uint16_t>(high << 8 | U8());
}

uint32_t PayloadReader::U32() {
    uint32_t high = U16();
    return high << 16 | U16();
}

float PayloadReader::F32() {
    uint32_t bits = U32();
    float value;
    // Copies the bit pattern; a cast would convert the number instead.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

std::string PayloadReader::Text8() {
    uint8_t n = U8();
    Bytes raw = Raw(n);
    return std::string(raw.begin(), raw.end());
}

Bytes PayloadReader::Raw(size_t n) {
    if (m_nOffset + n > m_Bytes.size()) {
        m_bFailed = true;
        // Jumping to the end makes later reads of one byte or more fail too, instead of returning
        // bytes from the middle of a broken field.
        m_nOffset = m_Bytes.size();
        return Bytes();
    }
    Bytes out(m_Bytes.begin() + m_nOffset, m_Bytes.begin() + m_nOffset + n);
    m_nOffset += n;
    return out;
}

std::string ChatLineText(const BotMessage& line) {
    PayloadReader reader(line.payload);
    reader.U32();
    uint32_t length = reader.U32();
    Bytes text = reader.Raw(length);
    return reader.Failed() ? "" : std::string(text.begin(), text.end());
}

void PutU16(Bytes* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value >> 8));
    out->push_back(static_cast<uint8_t>(value));
}

void PutU32(Bytes* out, uint32_t value) {
    // The highest byte goes first: 0x01020304 is written as 1, 2, 3, 4.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutF32(Bytes* out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}

void PutText8(Bytes* out, const std::string& text) {
    // The text must have at most 255 characters, since its length is cut to one byte.
    out->push_back(static_cast<uint8_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

void PutText16(Bytes* out, const std::string& text, int declaredLength) {
    // A negative declaredLength means the real size; any other value is sent as it is, so a test
    // can announce more or less text than follows.
    PutU16(out, static_cast<uint16_t>(declaredLength >= 0 ? declaredLength : text.size()));
    out->insert(out->end(), text.begin(), text.end());
}

Bytes Text16(const std::string& text, int declaredLength) {
    Bytes out;
    PutText16(&out, text, declaredLength);
    return out;
}

void PutText32(Bytes* out, const std::string& text) {
    PutU32(out, static_cast<uint32_t>(text.size()));
    out->insert(out->end(), text.begin(), text.end());
}
