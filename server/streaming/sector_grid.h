#pragma once

#include <cstdint>

// One entity's place in a cell of a sector grid. A cell's list is circular
// and doubly linked through a head link whose owner is null; a link that is
// in no cell has a null owner.
struct SectorLink {
    void* pOwner = nullptr;
    SectorLink* pPrevious = nullptr;
    SectorLink* pNext = nullptr;
};

// Called for every link found by CSectorGrid::ForEachInArea with the link's
// owner and the caller's context. The answer is ignored.
typedef bool (*SectorCallback)(void* pOwner, void* pContext);

// Divides a rectangle of the horizontal plane into equal cells, each holding
// the entities whose x and y lie in it, so that a search around a point
// visits only the nearby cells instead of every entity of a kind.
class CSectorGrid {
public:
    CSectorGrid() = default;
    ~CSectorGrid();
    CSectorGrid(const CSectorGrid&) = delete;
    CSectorGrid& operator=(const CSectorGrid&) = delete;

    // Leaves the grid without cells (every call then does nothing) when the
    // cell array cannot be allocated.
    void Init(float fMinX, float fMinY, float fMaxX, float fMaxY, int32_t nColumns, int32_t nRows);

    int32_t GetColumn(float fX) const;
    int32_t GetRow(float fY) const;
    SectorLink* GetCell(int32_t nColumn, int32_t nRow) const;

    void Insert(void* pOwner, SectorLink* pLink, float fX, float fY);
    void Remove(SectorLink* pLink);
    void Move(void* pOwner, SectorLink* pLink, float fX, float fY);

    void ForEachInArea(float fX, float fY, float fRadius, SectorCallback pfnCallback,
                       void* pContext) const;

    bool HasCells() const { return m_pCells != nullptr; }
    float GetMinX() const { return m_fMinX; }
    float GetMinY() const { return m_fMinY; }
    float GetMaxX() const { return m_fMaxX; }
    float GetMaxY() const { return m_fMaxY; }
    float GetCellWidth() const { return m_fCellWidth; }
    float GetCellHeight() const { return m_fCellHeight; }
    int32_t GetColumnCount() const { return m_nColumns; }
    int32_t GetRowCount() const { return m_nRows; }

private:
    static int32_t ToIndex(float fOffset, float fCellSize, int32_t nCount);

    float m_fMinX = 0.0f;
    float m_fMinY = 0.0f;
    float m_fMaxX = 0.0f;
    float m_fMaxY = 0.0f;
    float m_fCellWidth = 0.0f;
    float m_fCellHeight = 0.0f;
    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
    SectorLink* m_pCells = nullptr;
};
