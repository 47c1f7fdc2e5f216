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
#include "transport/bit_stream.h"

namespace {

// Store paths are at most the base path, a slash and 127 characters.
constexpr uint32_t kStorePathSize = 260;

// The stored files among the digests, each under its store name.
void CollectFiles(const CServerFileList* store, const FileRequest& request, CNetFileSendList* set) {
    if (store == nullptr) {
        return;
    }
    for (const FileDigest& digest : request.aDigests) {
        char path[kStorePathSize];
        const char* name = nullptr;
        uint32_t size = 0;
        if (store->FindFile(digest.data(), path, sizeof(path), &name, &size)) {
            set->AddFileReference(path, name, size);
        }
    }
}

void HandleFileRequest(CServer& server, CPlayer& player, RakNet::BitStream& payload) {
    FileRequest request = ReadFileRequest(&payload);
    int slot = player.GetId();
    CDownloadTracker* downloads = server.GetNetwork()->GetDownloads();
    if (request.nCount == 0) {
        // The client has every file: whatever is still on its way is extra.
        // Its pushes end in the transfer too, so that the sets forgotten
        // here hold nothing there and the cap on sets below stays true.
        server.GetNetwork()->CancelFileLists(slot);
        downloads->EndAll(player.GetKey());
        player.SetDownloading(0);
        return;
    }
    // The transfer's own count guards the cap too, whatever the records
    // here were told.
    if (server.GetNetwork()->GetFileListsInFlight(slot) >= CDownloadTracker::MAX_OUTSTANDING_SETS ||
        !downloads->Begin(player.GetKey(), request.nSetId,
                          server.GetNetwork()->GetPlayerAddress(slot))) {
        CallLogMessageFrom(
            server.GetLineLimiter(), slot, LimitedLine::FileRequestRefused, server.GetTickTime(),
            "Dropping a file request from player %d: %d file sets are already on their way.", slot,
            CDownloadTracker::MAX_OUTSTANDING_SETS);
        return;
    }
    // A set without files completes at once, and its notice arrives at the
    // next receive loop like any other.
    CNetFileSendList set;
    CollectFiles(server.GetStore(), request, &set);
    server.GetNetwork()->SendFileList(request.nSetId, slot, &set);
}

// The player a push served, while it is still on the server.
CPlayer* FindByKey(CServer& server, uint32_t key) {
    CPlayerPool* pool = server.GetPlayerPool();
    CPlayer* player =
        key != 0 && pool != nullptr ? pool->Get(static_cast<int>(key & 0xFF)) : nullptr;
    return player != nullptr && player->GetKey() == key ? player : nullptr;
}

// A push that ended without its files (the transport aborted it, or a file
// could not be read) counts as done for every set of the player, so that
// the player is not held in the download state for ever.
void EndDownloadEarly(CServer& server, const PushNotice& notice) {
    CDownloadTracker* downloads = server.GetNetwork()->GetDownloads();
    uint32_t key = notice.kind == PUSH_NOTICE_ABORTED
                       ? downloads->EndAllAt(notice.address)
                       : downloads->EndAllAt(notice.address, notice.nSetId);
    CPlayer* player = FindByKey(server, key);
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
void HandleFilePushesComplete(CServer& server, int /*slot*/, int /*messageId*/,
                              RakNet::BitStream& payload) {
    PushNotice notice;
    if (!ReadPushNoticePayload(payload.GetData(), payload.GetNumberOfBytesUsed(), &notice)) {
        return;
    }
    if (notice.kind != PUSH_NOTICE_COMPLETE) {
        EndDownloadEarly(server, notice);
        return;
    }
    bool last = false;
    CPlayer* player = FindByKey(server, server.GetNetwork()->GetDownloads()->Complete(
                                            notice.address, notice.nSetId, &last));
    if (player != nullptr && last) {
        player->SetDownloading(0);
    }
}

}  // namespace

void RegisterDownloadHandlers(CNetwork& network, CServer& server) {
    network.RegisterHandler(ClientMessage::FileRequest, server, HandleFileRequest);
    network.RegisterHandler(ClientMessage::FilePushesComplete, server, HandleFilePushesComplete);
}
