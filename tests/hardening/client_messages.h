// One valid payload for every client message, read from the handler fuzz
// target's seeds (fuzz/corpus/fuzz_handlers, written by
// fuzz/write_handler_seeds.py), for bots that exercise the handlers.
#pragma once

#include <vector>

#include "tests/bot/bot.h"

struct ClientMessage {
    int id = 0;
    Bytes payload;
};

// The seed of one message id; an empty payload when there is none.
ClientMessage SeedMessage(int id);

// The class request, the spawn request and the spawn, in this order.
std::vector<ClientMessage> SpawnMessages();

// Every other message a client sends after its join, in id order (the
// spawn messages again before the death report, the key binding's release
// after its press), and the quit message last.
std::vector<ClientMessage> BusyClientMessages();
