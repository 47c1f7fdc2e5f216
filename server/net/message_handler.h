// The forms of the client and internal message handlers. A handler runs
// with the subsystem that registered it (its owner) and reads the payload
// after the id from the reader that the dispatch built over it, valid only
// during the call; a field that the payload does not hold whole reads as 0
// (the wire readers leave it at the value it was given).
#pragma once

class CPlayer;

namespace RakNet {
class BitStream;
}

// A message that means nothing without the sender's player: the dispatch
// has found the player of the sender's slot, and drops the message when the
// slot has none.
template <class Owner>
using PlayerMessageHandler = void (*)(Owner& owner, CPlayer& sender, RakNet::BitStream& payload);

// A message about the connection slot itself, or one that acts without a
// player: the sender's slot (-1 when it has none) and the id the message
// arrived under (the transport's own for the connection events).
template <class Owner>
using SlotMessageHandler = void (*)(Owner& owner, int playerIndex, int messageId,
                                    RakNet::BitStream& payload);

// Keeps a parameter out of template deduction, so that the owner alone
// names the type, and a function or a lambda without captures converts.
template <class T>
struct NonDeducedType {
    using type = T;
};
template <class T>
using NonDeduced = typename NonDeducedType<T>::type;
