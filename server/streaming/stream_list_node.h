#pragma once

#include <cstdint>

// One id in a per-player stream list. Lists are circular and doubly linked
// through a head node (id -1); new nodes go at the end and every walk runs
// from the last node backward, so the newest id comes first.
struct StreamListNode {
    int32_t nId = -1;
    StreamListNode* pPrevious = nullptr;
    StreamListNode* pNext = nullptr;
};

inline void StreamListMakeEmpty(StreamListNode* pHead) {
    pHead->nId = -1;
    pHead->pPrevious = pHead;
    pHead->pNext = pHead;
}

inline bool StreamListIsEmpty(const StreamListNode* pHead) {
    return pHead->pPrevious == pHead;
}

inline void StreamListAppend(StreamListNode* pHead, StreamListNode* pNode) {
    pNode->pPrevious = pHead->pPrevious;
    pNode->pNext = pHead;
    pHead->pPrevious->pNext = pNode;
    pHead->pPrevious = pNode;
}

inline void StreamListUnlink(StreamListNode* pNode) {
    pNode->pPrevious->pNext = pNode->pNext;
    pNode->pNext->pPrevious = pNode->pPrevious;
    pNode->pPrevious = nullptr;
    pNode->pNext = nullptr;
}

// Copies the ids of the list, newest first, so that what runs for each id
// may change the list; pIds has room for every id the list can hold.
inline int32_t StreamListCopyIds(const StreamListNode* pHead, int32_t* pIds) {
    int32_t nCount = 0;
    for (const StreamListNode* pNode = pHead->pPrevious; pNode != pHead; pNode = pNode->pPrevious) {
        pIds[nCount++] = pNode->nId;
    }
    return nCount;
}
