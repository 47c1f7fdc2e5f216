// One valid payload for every client message, read from the handler fuzz
// target's seeds (fuzz/corpus/fuzz_handlers, written by
// fuzz/write_handler_seeds.py), for bots that exercise the handlers.
#pragma once

#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"

struct SeededMessage {
    int id = 0;
    Bytes payload;
};

// The seed of one message; an empty payload when there is none.
SeededMessage SeedMessage(ClientMessage message);

// The class request, the spawn request and the spawn, in this order.
std::vector<SeededMessage> SpawnMessages();

// Every other message a client sends after its join, in id order (the
// spawn messages again before the death report, the key binding's release
// after its press), and the quit message last.
std::vector<SeededMessage> BusyClientMessages();
