/*
 * Keeps a free list of nodes that grows by whole blocks: Alloc takes its last node and Free puts
 * nodes back at the same end, so the node freed last is handed out first.
 */
#include "server/streaming/stream_node_pool.h"

#include <new>

CStreamNodePool::CStreamNodePool() {
    StreamListMakeEmpty(&m_FreeNodes);
}

// Nodes still linked into a player's list die with their block, so no list may be walked after
// this.
CStreamNodePool::~CStreamNodePool() {
    while (m_pBlocks != nullptr) {
        Block* pNext = m_pBlocks->pNext;
        delete m_pBlocks;
        m_pBlocks = pNext;
    }
}

bool CStreamNodePool::Grow() {
    Block* pBlock = new (std::nothrow) Block;
    if (pBlock == nullptr) {
        return false;
    }
    pBlock->pNext = m_pBlocks;
    m_pBlocks = pBlock;
    m_nBlockCount++;
    // Nodes are taken from the end of the free list; appending the block
    // backward hands them out in address order.
    for (int32_t i = kBlockSize - 1; i >= 0; i--) {
        pBlock->aNodes[i].nId = -1;
        StreamListAppend(&m_FreeNodes, &pBlock->aNodes[i]);
    }
    return true;
}

StreamListNode* CStreamNodePool::Alloc() {
    if (StreamListIsEmpty(&m_FreeNodes) && !Grow()) {
        return nullptr;
    }
    StreamListNode* pNode = m_FreeNodes.pPrevious;
    StreamListUnlink(pNode);
    return pNode;
}

// The node must already be unlinked, since the append overwrites its links without mending its old
// neighbours.
void CStreamNodePool::Free(StreamListNode* pNode) {
    pNode->nId = -1;
    StreamListAppend(&m_FreeNodes, pNode);
}

void CStreamNodePool::FreeList(StreamListNode* pHead) {
    while (!StreamListIsEmpty(pHead)) {
        StreamListNode* pNode = pHead->pPrevious;
        StreamListUnlink(pNode);
        Free(pNode);
    }
}
