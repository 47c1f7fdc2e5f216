/*
 * Sorts entities into the cells of a rectangle and finds those near a point. Init comes first,
 * since without a cell array nothing is inserted, removed or found. The links belong to the
 * callers; the grid only threads them into circular lists, whose heads it owns in one array.
 * Insertion and search share one clamped conversion from coordinate to index, so an entity outside
 * the rectangle sits in a border cell and a search out there still reaches it.
 */
#include "server/streaming/sector_grid.h"

#include <new>

namespace {

const float kDefaultMinX = -2400.0f;
const float kDefaultMinY = -2000.0f;
const float kDefaultMaxX = 1600.0f;
const float kDefaultMaxY = 2000.0f;
const float kBoundLimit = 4000.0f;
const int32_t kMaxCount = 100;

float BoundOrDefault(float fValue, float fDefault) {
    if (fValue > kBoundLimit || fValue < -kBoundLimit) {
        return fDefault;
    }
    return fValue;
}

int32_t ClampCount(int32_t nCount) {
    if (nCount < 1) {
        return 1;
    }
    return nCount > kMaxCount ? kMaxCount : nCount;
}

// An empty list is a head that points at itself, so linking and walking need no null test.
void MakeEmpty(SectorLink* pHead) {
    pHead->pOwner = nullptr;
    pHead->pPrevious = pHead;
    pHead->pNext = pHead;
}

}  // namespace

CSectorGrid::~CSectorGrid() {
    delete[] m_pCells;
}

void CSectorGrid::Init(float fMinX, float fMinY, float fMaxX, float fMaxY, int32_t nColumns,
                       int32_t nRows) {
    fMinX = BoundOrDefault(fMinX, kDefaultMinX);
    fMinY = BoundOrDefault(fMinY, kDefaultMinY);
    fMaxX = BoundOrDefault(fMaxX, kDefaultMaxX);
    fMaxY = BoundOrDefault(fMaxY, kDefaultMaxY);
    // Defaults replace the pair, not one side. A minimum of 1700 with a maximum of 5000 first
    // becomes 1700 and 1600, then -2400 and 1600.
    if (fMinX >= fMaxX) {
        fMinX = kDefaultMinX;
        fMaxX = kDefaultMaxX;
    }
    if (fMinY >= fMaxY) {
        fMinY = kDefaultMinY;
        fMaxY = kDefaultMaxY;
    }
    delete[] m_pCells;
    m_pCells = nullptr;
    m_fMinX = fMinX;
    m_fMinY = fMinY;
    m_fMaxX = fMaxX;
    m_fMaxY = fMaxY;
    m_nColumns = ClampCount(nColumns);
    m_nRows = ClampCount(nRows);
    m_fCellWidth = (m_fMaxX - m_fMinX) / static_cast<float>(m_nColumns);
    m_fCellHeight = (m_fMaxY - m_fMinY) / static_cast<float>(m_nRows);

    SectorLink* pCells = new (std::nothrow) SectorLink[m_nColumns * m_nRows];
    if (pCells == nullptr) {
        return;
    }
    for (int32_t i = 0; i < m_nColumns * m_nRows; i++) {
        MakeEmpty(&pCells[i]);
    }
    m_pCells = pCells;
}

// The quotient is clamped while still a float: converting a NaN, an infinity
// or a value beyond the integer range to an integer is undefined, and any of
// them can reach here from a position or radius a client or plugin supplied.
int32_t CSectorGrid::ToIndex(float fOffset, float fCellSize, int32_t nCount) {
    float fIndex = fOffset / fCellSize;
    // Negated so that NaN, which fails this comparison too, ends in cell 0.
    if (!(fIndex >= 0.0f)) {
        return 0;
    }
    // The far edge lands here: 4000 units in 100 columns make cells of 40, so offset 4000 gives
    // 100 and goes to column 99.
    if (fIndex >= static_cast<float>(nCount)) {
        return nCount - 1;
    }
    return static_cast<int32_t>(fIndex);
}

int32_t CSectorGrid::GetColumn(float fX) const {
    if (m_pCells == nullptr) {
        return 0;
    }
    return ToIndex(fX - m_fMinX, m_fCellWidth, m_nColumns);
}

int32_t CSectorGrid::GetRow(float fY) const {
    if (m_pCells == nullptr) {
        return 0;
    }
    return ToIndex(fY - m_fMinY, m_fCellHeight, m_nRows);
}

SectorLink* CSectorGrid::GetCell(int32_t nColumn, int32_t nRow) const {
    if (m_pCells == nullptr) {
        return nullptr;
    }
    if (nColumn < 0) {
        nColumn = 0;
    } else if (nColumn >= m_nColumns) {
        nColumn = m_nColumns - 1;
    }
    if (nRow < 0) {
        nRow = 0;
    } else if (nRow >= m_nRows) {
        nRow = m_nRows - 1;
    }
    return &m_pCells[nRow * m_nColumns + nColumn];
}

// pOwner must not be null, because Remove takes a link without an owner for one that is in no
// cell.
void CSectorGrid::Insert(void* pOwner, SectorLink* pLink, float fX, float fY) {
    if (m_pCells == nullptr) {
        return;
    }
    Remove(pLink);
    SectorLink* pHead = GetCell(GetColumn(fX), GetRow(fY));
    pLink->pOwner = pOwner;
    pLink->pPrevious = pHead->pPrevious;
    pLink->pNext = pHead;
    // The old tail must be reached through the head before the next line replaces it.
    pHead->pPrevious->pNext = pLink;
    pHead->pPrevious = pLink;
}

void CSectorGrid::Remove(SectorLink* pLink) {
    if (m_pCells == nullptr || pLink->pOwner == nullptr) {
        return;
    }
    if (pLink->pPrevious != nullptr && pLink->pNext != nullptr) {
        pLink->pPrevious->pNext = pLink->pNext;
        pLink->pNext->pPrevious = pLink->pPrevious;
    }
    // With the owner cleared, a second Remove of the link does nothing.
    pLink->pOwner = nullptr;
    pLink->pPrevious = nullptr;
    pLink->pNext = nullptr;
}

void CSectorGrid::Move(void* pOwner, SectorLink* pLink, float fX, float fY) {
    Insert(pOwner, pLink, fX, fY);
}

void CSectorGrid::ForEachInArea(float fX, float fY, float fRadius, SectorCallback pfnCallback,
                                void* pContext) const {
    // A negative or NaN radius would still name a border cell once both
    // edges of the square are clamped into the grid; it stands for no area.
    if (m_pCells == nullptr || !(fRadius >= 0.0f)) {
        return;
    }
    // Whole cells are visited, so the callback also gets entities beyond the radius. With cells of
    // 40 starting at -2400, x 0 and radius 50 cover columns 58 to 61.
    int32_t nC0 = GetColumn(fX - fRadius);
    int32_t nC1 = GetColumn(fX + fRadius);
    int32_t nR0 = GetRow(fY - fRadius);
    int32_t nR1 = GetRow(fY + fRadius);
    if (nC0 > nC1) {
        return;
    }
    for (int32_t nColumn = nC0; nColumn <= nC1; nColumn++) {
        for (int32_t nRow = nR0; nRow <= nR1; nRow++) {
            SectorLink* pHead = &m_pCells[nRow * m_nColumns + nColumn];
            // From the tail, the newest link comes first; one the callback inserts into this cell
            // lands behind the walk.
            SectorLink* pLink = pHead->pPrevious;
            while (pLink != pHead) {
                // Noted first, so that the callback may take its own link out.
                SectorLink* pNextToVisit = pLink->pPrevious;
                pfnCallback(pLink->pOwner, pContext);
                pLink = pNextToVisit;
            }
        }
    }
}
