/*
 * Attaches a file-list plugin to the bot's peer and gives it a new handler for each expected set.
 * The handlers write into the receiver that created them, so the files, part counts and finished
 * set ids of several sets gather in one place.
 */
#include "tests/bot/bot_file_receiver.h"

#include "transport/file_list_transfer.h"
#include "transport/rak_peer_interface.h"

// One handler per expected set; the transport deletes it when the set is done.
class BotFileReceiver::Handler : public RakNet::FileListTransferCBInterface {
public:
    explicit Handler(BotFileReceiver* owner) : m_pOwner(owner) {}

    bool OnFile(RakNet::OnFileStruct* ofs) override {
        // The length is passed explicitly, since file data may hold zero bytes. A later file of
        // the same name replaces the earlier one.
        m_pOwner->m_Files[ofs->fileName] =
            std::string(ofs->fileData, static_cast<size_t>(ofs->byteLengthOfThisFile));
        return true;
    }
    void OnFileProgress(RakNet::FileProgressStruct* fps) override {
        // A report without chunk bytes is no part and must not raise the count.
        if (fps->dataChunkLength == 0) {
            return;
        }
        m_pOwner->m_nParts++;
        if (fps->dataChunkLength > m_pOwner->m_nLargestPart) {
            m_pOwner->m_nLargestPart = fps->dataChunkLength;
        }
    }
    bool OnDownloadComplete(RakNet::DownloadCompleteStruct* dcs) override {
        m_pOwner->m_Complete.insert(dcs->setID);
        return false;
    }

private:
    BotFileReceiver* m_pOwner;
};

BotFileReceiver::BotFileReceiver(RakNet::RakPeerInterface* peer)
    : m_pPeer(peer), m_pTransfer(RakNet::FileListTransfer::GetInstance()) {
    m_pPeer->AttachPlugin(m_pTransfer);
}

BotFileReceiver::~BotFileReceiver() {
    // Detached before it is destroyed, or the peer would keep a pointer to a dead plugin.
    m_pPeer->DetachPlugin(m_pTransfer);
    RakNet::FileListTransfer::DestroyInstance(m_pTransfer);
}

uint16_t BotFileReceiver::Expect(int port) {
    RakNet::SystemAddress server("127.0.0.1", static_cast<uint16_t>(port));
    return m_pTransfer->SetupReceive(new Handler(this), true, server);
}
