// A FIFO on a power-of-two ring that doubles when full, for the reliability
// layer's queues of record indices. Release() gives back what it grew to,
// so that a reused connection holds no more than a new one.
#pragma once

#include <cstddef>
#include <vector>

namespace RakNet {

template <typename T>
class Ring {
public:
    bool Empty() const { return m_nHead == m_nTail; }
    size_t Size() const { return m_nTail - m_nHead; }
    const T& Front() const { return m_v[m_nHead & (m_v.size() - 1)]; }
    void Pop() { ++m_nHead; }
    void Push(const T& value) {
        if (m_v.empty()) {
            m_v.resize(64);
        } else if (Size() == m_v.size()) {
            std::vector<T> grown(m_v.size() * 2);
            for (size_t i = 0; i < Size(); ++i)
                grown[i] = At(i);
            m_nTail = Size();
            m_nHead = 0;
            m_v.swap(grown);
        }
        m_v[m_nTail & (m_v.size() - 1)] = value;
        ++m_nTail;
    }
    const T& At(size_t i) const { return m_v[(m_nHead + i) & (m_v.size() - 1)]; }
    // Empties the ring and gives back what it grew to.
    void Release() {
        std::vector<T>().swap(m_v);
        m_nHead = m_nTail = 0;
    }
    size_t CapacityBytes() const { return m_v.capacity() * sizeof(T); }

private:
    std::vector<T> m_v;
    size_t m_nHead = 0;
    size_t m_nTail = 0;
};

}  // namespace RakNet
