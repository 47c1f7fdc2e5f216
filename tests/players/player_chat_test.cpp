// Chat lines, private messages, commands and the score list, dispatched as
// from the players' connections: what the plugins see, what they may refuse,
// and the bytes each recipient is sent.
#include <random>
#include <string>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/players/chat_fixture.h"
#include "transport/bit_stream.h"

namespace {

constexpr int32_t kEventChat = 30;
constexpr int32_t kEventCommand = 31;
constexpr int32_t kEventPrivateMessage = 32;
constexpr int kChat = ClientMessageId(ClientMessage::ChatMessage);
constexpr int kPrivateMessage = ClientMessageId(ClientMessage::PrivateMessage);
constexpr int kCommand = ClientMessageId(ClientMessage::CommandMessage);
constexpr int kScoreListRequest = ClientMessageId(ClientMessage::ScoreListRequest);
constexpr int kClientData = ClientMessageId(ClientMessage::ClientData);
constexpr int32_t kEventClientData = 40;

// Messages 204 and 205: the sender's key, its flag 0x0100 as one bit, then
// the u16 length and the text, which follow the bit unaligned.
std::vector<uint8_t> ChatLine(int id, const CPlayer* sender, const std::string& text) {
    RakNet::BitStream bs;
    bs.Write(static_cast<uint8_t>(id));
    bs.Write(sender->GetKey());
    // One bit, so everything after it is shifted: "hi" makes 8 + 32 + 1 + 16 + 16 = 73 bits, sent
    // as 10 bytes. Building the expected bytes with a bit stream gives them the same shift and
    // padding.
    bs.Write(sender->TestFlag(0x0100));
    bs.Write(static_cast<uint16_t>(text.size()));
    bs.Write(text.data(), static_cast<unsigned int>(text.size()));
    return std::vector<uint8_t>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

// Tests that set no handler of their own still find the event texts in m_Texts; one that replaces
// g_HookHandler has to call KeepText itself to have them kept.
class PlayerChatTest : public ChatFixture {};

// The text is cut to 511 bytes before the plugins see it, so event and relay agree. It goes out as
// one send addressed to all, not as one per player.
TEST_F(PlayerChatTest, ADeclaredLengthOf600Delivers511BytesToEveryConnection) {
    CPlayer* sender = AddJoined(0, "Sender");
    AddJoined(1, "Listener");
    const std::string sent(600, 'c');
    Dispatch(0, kChat, Text16(sent, 600));
    ASSERT_EQ(CallsOf(kEventChat).size(), 1u);
    ASSERT_EQ(m_Texts.size(), 1u);
    EXPECT_EQ(m_Texts[0].size(), 511u);
    std::vector<RecordedSend> relays = m_Sends.Of(204);
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(relays[0].scope, SEND_TO_ALL);
    EXPECT_EQ(relays[0].bytes, ChatLine(204, sender, std::string(511, 'c')));
}

TEST_F(PlayerChatTest, APluginThatRefusesTheLineStopsIt) {
    AddJoined(0, "Sender");
    g_HookHandler = [this](const HookCall& call) {
        KeepText(call);
        return call.event == kEventChat ? 0 : 1;
    };
    Dispatch(0, kChat, Text16("hello", 5));
    EXPECT_EQ(CallsOf(kEventChat).size(), 1u);
    EXPECT_TRUE(m_Sends.Of(204).empty());
}

TEST_F(PlayerChatTest, ATextThePayloadDoesNotHoldWholeReadsAsEmpty) {
    CPlayer* sender = AddJoined(0, "Sender");
    // Sets the bit that ChatLine writes after the key, so this relay covers a sender whose bit is
    // 1.
    sender->SetFlag(0x0100, true);
    // Twenty bytes are declared and nine are there. The text reads as empty, not as the nine
    // bytes, yet the line is not dropped: the plugins get the event and a line of length 0 is
    // relayed.
    Dispatch(0, kChat, Text16("only nine", 20));
    ASSERT_EQ(CallsOf(kEventChat).size(), 1u);
    EXPECT_EQ(m_Texts, std::vector<std::string>{""});
    ASSERT_EQ(m_Sends.Of(204).size(), 1u);
    EXPECT_EQ(m_Sends.Of(204)[0].bytes, ChatLine(204, sender, ""));
}

TEST_F(PlayerChatTest, APrivateMessageReachesTheRecipientOnly) {
    CPlayer* sender = AddJoined(3, "Sender");
    AddJoined(7, "Recipient");
    // The recipient's slot id comes first, as one byte, then the text in the same form as a chat
    // line.
    Bytes payload = {7};
    Bytes text = Text16("hi", 2);
    payload.insert(payload.end(), text.begin(), text.end());
    Dispatch(3, kPrivateMessage, payload);
    std::vector<HookCall> events = CallsOf(kEventPrivateMessage);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].a, 3);
    EXPECT_EQ(events[0].b, 7);
    EXPECT_EQ(m_Texts, std::vector<std::string>{"hi"});
    std::vector<RecordedSend> relays = m_Sends.Of(205);
    ASSERT_EQ(relays.size(), 1u);
    EXPECT_EQ(relays[0].scope, SEND_TO_PLAYER);
    EXPECT_EQ(relays[0].nPlayerIndex, 7);
    EXPECT_EQ(relays[0].bytes, ChatLine(205, sender, "hi"));
}

TEST_F(PlayerChatTest, AMissingRecipientGetsTheSenderANotice) {
    AddJoined(3, "Sender");
    // Nobody is in slot 150. The recipient is looked up before the event, so the plugins hear
    // nothing of the message and the sender is sent the notice.
    Bytes payload = {150};
    Bytes text = Text16("hi", 2);
    payload.insert(payload.end(), text.begin(), text.end());
    Dispatch(3, kPrivateMessage, payload);
    EXPECT_TRUE(CallsOf(kEventPrivateMessage).empty());
    EXPECT_TRUE(m_Sends.Of(205).empty());
    std::vector<RecordedSend> notices = m_Sends.Of(202);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].nPlayerIndex, 3);
    Bytes expected = {202};
    PutU32(&expected, 0xB0B0B0FF);
    PutText32(&expected, "*> Private message recipient does not exist. <*");
    EXPECT_EQ(notices[0].bytes, expected);
}

// The recipient was not held across the event: a plugin that kicked it
// there left the relay writing to a destroyed player.
TEST_F(PlayerChatTest, ARecipientKickedInsideTheEventGetsNothing) {
    AddJoined(3, "Sender");
    AddJoined(7, "Recipient");
    g_HookHandler = [this](const HookCall& call) {
        KeepText(call);
        if (call.event == kEventPrivateMessage) {
            // The event's b is the recipient's id. The handler then answers 1, so the message is
            // allowed and only the recipient's absence can stop the relay.
            m_Server.Server()->KickPlayer(static_cast<int>(call.b), true);
        }
        return 1;
    };
    Bytes payload = {7};
    Bytes text = Text16("hi", 2);
    payload.insert(payload.end(), text.begin(), text.end());
    Dispatch(3, kPrivateMessage, payload);
    EXPECT_TRUE(m_Sends.Of(205).empty());
    EXPECT_EQ(m_Server.Pool()->Get(7), nullptr);
}

TEST_F(PlayerChatTest, ACommandGoesToThePluginsAndNowhereElse) {
    AddJoined(2, "Sender");
    // Every plugin answer is 0; a command's answer is not used.
    g_HookHandler = [this](const HookCall& call) {
        KeepText(call);
        return 0;
    };
    // Drops what the join sent, so that the check for no sends at all, not even to the sender,
    // covers the command alone.
    m_Sends.Clear();
    Dispatch(2, kCommand, Text16("/hello", 6));
    ASSERT_EQ(CallsOf(kEventCommand).size(), 1u);
    EXPECT_EQ(m_Texts, std::vector<std::string>{"/hello"});
    EXPECT_TRUE(m_Sends.Sent().empty());
}

TEST_F(PlayerChatTest, TheScoreListCarries9BytesPerPlayerAnd13ForAnAdmin) {
    CPlayer* first = AddJoined(4, "First");
    AddJoined(9, "Second");
    // A negative score travels as its two's complement bits: -2 is read back below as 0xFFFFFFFE.
    first->SetScore(-2, false);
    for (bool admin : {false, true}) {
        first->SetAdmin(admin);
        m_Sends.Clear();
        Dispatch(4, kScoreListRequest, {});
        std::vector<RecordedSend> lists = m_Sends.Of(196);
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].nPlayerIndex, 4);
        // An entry is id, score and ping, 1 + 4 + 4 = 9 bytes, and an admin gets 4 more for each
        // player. The message id, the count and the admin byte come first, so two entries make 3 +
        // 18 = 21 bytes, or 3 + 26 = 29.
        const size_t perPlayer = admin ? 13 : 9;
        ASSERT_EQ(lists[0].bytes.size(), 3 + 2 * perPlayer);
        Bytes payload(lists[0].bytes.begin() + 1, lists[0].bytes.end());
        PayloadReader reader(payload);
        EXPECT_EQ(reader.U8(), 2);
        EXPECT_EQ(reader.U8(), admin ? 1 : 0);
        EXPECT_EQ(reader.U8(), 4);
        EXPECT_EQ(reader.U32(), 0xFFFFFFFEu);  // the score
        EXPECT_EQ(reader.U32(), 0xFFFFFFFFu);  // no connection, no ping
    }
}

struct ClientDataCase {
    uint16_t declared;
    size_t sent;
    int events;
    size_t length;
};

TEST_F(PlayerChatTest, ClientDataUpToTheLimitReachesThePlugins) {
    AddJoined(8, "Sender");
    // 15000 bytes pass, while 15001 raise no event at all, where an overlong chat line is cut.
    // Declaring 15000 with 40 sent still raises the event, with an empty text, as a short chat
    // payload does.
    const ClientDataCase cases[] = {
        {15000, 15000, 1, 15000}, {15001, 15001, 0, 0}, {15000, 40, 1, 0}, {4, 4, 1, 4}};
    for (const ClientDataCase& c : cases) {
        g_HookCalls.clear();
        m_Texts.clear();
        Dispatch(8, kClientData, Text16(std::string(c.sent, 'd'), c.declared));
        std::vector<HookCall> events = CallsOf(kEventClientData);
        ASSERT_EQ(events.size(), static_cast<size_t>(c.events)) << c.declared;
        if (c.events == 1) {
            EXPECT_EQ(events[0].a, 8);
            ASSERT_EQ(m_Texts.size(), 1u);
            EXPECT_EQ(m_Texts[0].size(), c.length) << c.declared;
        }
    }
    g_HookCalls.clear();
    Dispatch(9, kClientData, Text16("data", 4));  // nobody in the slot
    EXPECT_TRUE(CallsOf(kEventClientData).empty());
}

// Whatever a joined player's client sends under these ids, no handler may
// crash or read outside the payload (the sanitizer build checks the reads).
TEST_F(PlayerChatTest, RandomPayloadsUnderEveryIdAreTaken) {
    AddJoined(0, "Sender");
    AddJoined(1, "Other");
    // A fixed seed gives the same payloads on each run, so a failure can be repeated.
    std::mt19937 random(154);
    const int ids[] = {154, 157, 158, 159, 160, 161, 162, 163, 174, 175, 177};
    for (int id : ids) {
        for (int i = 0; i < 200; ++i) {
            // Lengths run from 0 to 79 bytes, so empty and cut-off payloads are among those the
            // handlers may meet.
            Bytes payload(random() % 80);
            for (uint8_t& byte : payload) {
                byte = static_cast<uint8_t>(random());
            }
            Dispatch(0, id, payload);
        }
    }
    // A random payload may name the other player as well as the sender; neither may lose its slot
    // over it.
    EXPECT_NE(m_Server.Pool()->Get(0), nullptr);
    EXPECT_NE(m_Server.Pool()->Get(1), nullptr);
}

}  // namespace
