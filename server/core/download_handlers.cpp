#include "server/core/download_handlers.h"

#include "base/line_limiter.h"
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
        // Its pushes end in the transfer too, so that the sets forgotten
        // here hold nothing there and the cap on sets below stays true.
        g_pNetwork->CancelFileLists(slot);
        downloads->EndAll(player->GetKey());
        player->SetDownloading(0);
        return;
    }
    // The transfer's own count guards the cap too, whatever the records
    // here were told.
    if (g_pNetwork->GetFileListsInFlight(slot) >= CDownloadTracker::MAX_OUTSTANDING_SETS ||
        !downloads->Begin(player->GetKey(), request.nSetId, g_pNetwork->GetPlayerAddress(slot))) {
        CallLogMessageFrom(
            g_pServer->GetLineLimiter(), slot, LimitedLine::FileRequestRefused,
            g_pServer->GetTickTime(),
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

// The player a push served, while it is still on the server.
CPlayer* FindByKey(uint32_t key) {
    CPlayer* player = key != 0 ? FindPlayer(static_cast<int>(key & 0xFF)) : nullptr;
    return player != nullptr && player->GetKey() == key ? player : nullptr;
}

// A push that ended without its files (the transport aborted it, or a file
// could not be read) counts as done for every set of the player, so that
// the player is not held in the download state for ever.
void EndDownloadEarly(const PushNotice& notice) {
    CDownloadTracker* downloads = g_pNetwork->GetDownloads();
    uint32_t key = notice.kind == PUSH_NOTICE_ABORTED
                       ? downloads->EndAllAt(notice.address)
                       : downloads->EndAllAt(notice.address, notice.nSetId);
    CPlayer* player = FindByKey(key);
    if (player == nullptr) {
        return;
    }
    player->SetDownloading(0);
    CallLogMessage("File download to player %d ended early: %s.", player->GetId(),
                   notice.kind == PUSH_NOTICE_ABORTED ? "the transfer was aborted"
                                                      : "a file could not be read");
}

// The slot the address holds now plays no part: the push's own record
// names the player it served.
void HandleFilePushesComplete(int /*slot*/, int /*id*/, const unsigned char* payload,
                              unsigned int length) {
    PushNotice notice;
    if (!ReadPushNoticePayload(payload, length, &notice)) {
        return;
    }
    if (notice.kind != PUSH_NOTICE_COMPLETE) {
        EndDownloadEarly(notice);
        return;
    }
    bool last = false;
    CPlayer* player =
        FindByKey(g_pNetwork->GetDownloads()->Complete(notice.address, notice.nSetId, &last));
    if (player != nullptr && last) {
        player->SetDownloading(0);
    }
}

}  // namespace

void RegisterDownloadHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kFileRequestId, HandleFileRequest);
    pNetwork->RegisterHandler(MSG_FILE_PUSHES_COMPLETE, HandleFilePushesComplete);
}
