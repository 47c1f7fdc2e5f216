#pragma once

#include <cstdint>

#include "server/streaming/stream_list_node.h"

// Hands out list nodes from blocks of 500 that are allocated when the free
// list runs dry and kept until the pool is destroyed, so streaming in costs
// an allocation only when the pool must grow.
class CStreamNodePool {
public:
    static const int32_t kBlockSize = 500;

    CStreamNodePool();
    ~CStreamNodePool();
    CStreamNodePool(const CStreamNodePool&) = delete;
    CStreamNodePool& operator=(const CStreamNodePool&) = delete;

    // A node out of every list, or null when a new block cannot be allocated.
    StreamListNode* Alloc();
    void Free(StreamListNode* pNode);
    // Gives every node of the list back; the list is empty afterwards.
    void FreeList(StreamListNode* pHead);
    // Walks the list newest first and gives back every node whose id
    // isKept(id) refuses, after forget(id) has dropped what marks it.
    template <class TKeep, class TForget>
    void Sweep(StreamListNode* pHead, TKeep isKept, TForget forget);

    int32_t GetBlockCount() const { return m_nBlockCount; }

private:
    struct Block {
        Block* pNext;
        StreamListNode aNodes[kBlockSize];
    };

    bool Grow();

    StreamListNode m_FreeNodes;
    Block* m_pBlocks = nullptr;
    int32_t m_nBlockCount = 0;
};

template <class TKeep, class TForget>
void CStreamNodePool::Sweep(StreamListNode* pHead, TKeep isKept, TForget forget) {
    StreamListNode* pNode = pHead->pPrevious;
    while (pNode != pHead) {
        StreamListNode* pNextToVisit = pNode->pPrevious;
        if (!isKept(pNode->nId)) {
            forget(pNode->nId);
            StreamListUnlink(pNode);
            Free(pNode);
        }
        pNode = pNextToVisit;
    }
}
