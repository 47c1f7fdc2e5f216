/*
 * Turns the transport's push callbacks into notices for the completion queue. Each callback copies
 * the address, a set id and a kind into a notice held by value, so no pointer to the file name or
 * to transport data goes into the queue. A finished set and an aborted send each give one notice,
 * while a file part gives one only when it closes its file early.
 */
#include "server/net/server_file_list_cb.h"

#include "server/net/push_completion_queue.h"

namespace {

PushNotice MakeNotice(RakNet::SystemAddress address, unsigned short setId, PushNoticeKind kind) {
    PushNotice notice;
    notice.address = address;
    notice.nSetId = setId;
    notice.kind = kind;
    return notice;
}

}  // namespace

void ServerFileListCB::OnFilePush(const char* /*fileName*/, unsigned int fileLengthBytes,
                                  unsigned int offset, unsigned int bytesBeingSent, bool done,
                                  RakNet::SystemAddress targetSystem, unsigned short setId) {
    // The end of the last part is compared with the announced length: for a 1000-byte file, offset
    // 600 plus 400 bytes matches and appends nothing, while offset 600 plus 0 bytes gives 600 and
    // is reported. The sum is taken in 64 bits so that two large 32-bit values cannot wrap round
    // to a matching length.
    if (done && static_cast<unsigned long long>(offset) + bytesBeingSent != fileLengthBytes) {
        m_pQueue->Append(MakeNotice(targetSystem, setId, PUSH_NOTICE_UNREADABLE));
    }
}

void ServerFileListCB::OnFilePushesComplete(RakNet::SystemAddress systemAddress,
                                            unsigned short setId) {
    m_pQueue->Append(MakeNotice(systemAddress, setId, PUSH_NOTICE_COMPLETE));
}

void ServerFileListCB::OnSendAborted(RakNet::SystemAddress systemAddress) {
    // The abort callback names no set, so the set id is filled with 0 and only the address and the
    // kind carry information.
    m_pQueue->Append(MakeNotice(systemAddress, 0, PUSH_NOTICE_ABORTED));
}
