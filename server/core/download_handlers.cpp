#include "server/core/download_handlers.h"

#include "server/core/server.h"
#include "server/net/file_request.h"
#include "server/net/net_file_send_list.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_calls.h"
#include "shared/server_file_list.h"

namespace {

constexpr int kFileRequestId = 184;
// Store paths are at most the base path, a slash and 127 characters.
constexpr uint32_t kStorePathSize = 260;

CPlayer* FindPlayer(int slot) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    return pool != nullptr ? pool->Get(slot) : nullptr;
}

// The stored files among the digests, each under its store name.
void CollectFiles(const FileRequest& request, CNetFileSendList* set) {
    if (g_pServerFileList == nullptr) {
        return;
    }
    for (const FileDigest& digest : request.aDigests) {
        char path[kStorePathSize];
        const char* name = nullptr;
        uint32_t size = 0;
        if (g_pServerFileList->FindFile(digest.data(), path, sizeof(path), &name, &size)) {
            set->AddFileReference(path, name, size);
        }
    }
}

void HandleFileRequest(int slot, int /*id*/, const unsigned char* payload, unsigned int length) {
    FileRequest request = ReadFileRequest(payload, length);
    CPlayer* player = FindPlayer(slot);
    if (player == nullptr) {
        return;
    }
    CDownloadTracker* downloads = g_pNetwork->GetDownloads();
    if (request.nCount == 0) {
        // The client has every file: whatever is still on its way is extra.
        downloads->EndAll(player->GetKey());
        player->SetDownloading(0);
        return;
    }
    if (!downloads->Begin(player->GetKey(), request.nSetId)) {
        CallLogMessage(
            "Dropping a file request from player %d: %d file sets are already on their way.", slot,
            CDownloadTracker::MAX_OUTSTANDING_SETS);
        return;
    }
    // A set without files completes at once, and its notice arrives at the
    // next receive loop like any other.
    CNetFileSendList set;
    CollectFiles(request, &set);
    g_pNetwork->SendFileList(request.nSetId, slot, &set);
}

// A push that ended without its files (the connection closed, or a file
// could not be read) counts as done for every set of the player, so that
// the player is not held in the download state for ever.
void EndDownloadEarly(CPlayer* player, int slot, PushNoticeKind kind) {
    if (!g_pNetwork->GetDownloads()->EndAll(player->GetKey())) {
        return;
    }
    player->SetDownloading(0);
    CallLogMessage(
        "File download to player %d ended early: %s.", slot,
        kind == PUSH_NOTICE_ABORTED ? "the transfer was aborted" : "a file could not be read");
}

void HandleFilePushesComplete(int slot, int /*id*/, const unsigned char* payload,
                              unsigned int length) {
    uint16_t setId = 0;
    PushNoticeKind kind = PUSH_NOTICE_COMPLETE;
    CPlayer* player = FindPlayer(slot);
    if (player == nullptr || !ReadPushNoticePayload(payload, length, &setId, &kind)) {
        return;
    }
    if (kind != PUSH_NOTICE_COMPLETE) {
        EndDownloadEarly(player, slot, kind);
        return;
    }
    if (g_pNetwork->GetDownloads()->Complete(player->GetKey(), setId)) {
        player->SetDownloading(0);
    }
}

}  // namespace

void RegisterDownloadHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kFileRequestId, HandleFileRequest);
    pNetwork->RegisterHandler(MSG_FILE_PUSHES_COMPLETE, HandleFilePushesComplete);
}
