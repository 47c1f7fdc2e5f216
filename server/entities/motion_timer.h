// The timing of one glide of an object, a move or a turn: when it began,
// when it ends and when it was last worked out. A glide runs until a reader
// finds its end reached. Times are the frame's millisecond ticks and are
// compared only by their differences, so a glide keeps its length across
// the tick's wrap.
#pragma once

#include <cstdint>

class CMotionTimer {
public:
    CMotionTimer() = default;

    // Starts a glide of ms milliseconds at now; a negative ms counts as 0.
    void Start(uint32_t now, int32_t ms);
    // Ends the glide; all three ticks become 0.
    void Stop();

    bool IsRunning() const { return m_bRunning; }
    // True once now has reached the end tick.
    bool HasEnded(uint32_t now) const;
    // Part of the glide done at now, from 0 up to (not including) 1 while
    // the end is not reached.
    float Fraction(uint32_t now) const;
    // Milliseconds from now to the end; 0 once it is reached.
    uint32_t Remaining(uint32_t now) const;
    // The glide's length as messages 210 and 211 carry it: its low 16 bits.
    uint16_t GetDuration16() const { return static_cast<uint16_t>(m_nEnd - m_nStart); }
    // More than ms milliseconds have passed since the glide was last worked out.
    bool IsStale(uint32_t now, uint32_t ms) const { return now - m_nLast > ms; }
    // The glide's state was worked out at now.
    void Touch(uint32_t now) { m_nLast = now; }
    bool IsInstant() const { return m_nStart == m_nEnd; }

    uint32_t GetStart() const { return m_nStart; }
    uint32_t GetEnd() const { return m_nEnd; }
    uint32_t GetLastUpdate() const { return m_nLast; }

private:
    bool m_bRunning = false;
    uint32_t m_nStart = 0;
    uint32_t m_nEnd = 0;
    uint32_t m_nLast = 0;
};
