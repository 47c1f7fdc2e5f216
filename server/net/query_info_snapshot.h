#pragma once

#include <cstdint>

// The copy of server state that the query responder reads on the transport's
// thread. The main thread refills the one instance once per frame under its
// mutex; until then it is empty (empty texts, counts 0, no players).
struct QueryInfoSnapshot {
    static constexpr int MAX_PLAYERS = 100;
    static constexpr int VERSION_SIZE = 12;       // at most 11 characters
    static constexpr int SERVER_NAME_SIZE = 128;  // at most 127
    static constexpr int TEXT_SIZE = 64;          // game mode and map: at most 63
    static constexpr int PLAYER_NAME_SIZE = 24;   // at most 23

    char szVersion[VERSION_SIZE];
    uint8_t bPassword;
    uint16_t nPlayerCount;
    uint16_t nMaxPlayers;
    char szServerName[SERVER_NAME_SIZE];
    char szGameMode[TEXT_SIZE];
    char szMapName[TEXT_SIZE];
    uint8_t abPlayerPresent[MAX_PLAYERS];
    char aszPlayerNames[MAX_PLAYERS][PLAYER_NAME_SIZE];
    // Each player's IPv4 address in network byte order (0 for none), so
    // that the reply budget can tell a player's queries from strangers'.
    uint32_t anPlayerAddress[MAX_PLAYERS];
};
