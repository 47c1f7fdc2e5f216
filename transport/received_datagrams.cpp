/*
 * Turns arriving datagram numbers into two sorted range lists, those to acknowledge and those to
 * report missing. Note measures a number against the expected one on the 24-bit circle, lists what
 * a forward jump skipped, then moves the expectation on; Add keeps a list sorted and merged.
 */
#include "transport/received_datagrams.h"

#include <algorithm>

#include "transport/reliability_wire.h"

namespace RakNet {

namespace {

const uint32_t kMaxDatagramGap = 50000;  // a larger jump is not from this peer
const uint32_t kMaxNaksPerGap = 1000;
const size_t kMaxPendingRanges = 8192;  // ACK or NAK ranges waiting to be written

}  // namespace

bool ReceivedDatagrams::Note(uint32_t number) {
    uint32_t gap = (number - m_nExpected) & kU24Mask;
    // A gap of half the number space or more means an older number, which is acknowledged but
    // leaves the expectation alone.
    if (gap != 0 && gap < kU24Half) {
        if (gap > kMaxDatagramGap)
            return false;
        uint32_t missing = std::min(gap, kMaxNaksPerGap);
        // Only the newest missing numbers are reported: with 100 expected and 1300 arriving,
        // 300..1299 are listed and 100..299 are not.
        uint32_t first = (number - missing) & kU24Mask;
        bool beyondLast = m_vNaks.empty() || first > uint64_t(m_vNaks.back().max) + 1;
        // A block that wraps past zero, or does not lie clear beyond the last range, goes through
        // Add number by number.
        if (first < number && beyondLast) {
            // The usual case, one new block after the last: add it whole.
            if (m_vNaks.size() < kMaxPendingRanges)
                m_vNaks.push_back(NumberRange{first, number - 1});
        } else {
            for (uint32_t k = missing; k > 0; --k) {
                Add(m_vNaks, (number - k) & kU24Mask);
            }
        }
    }
    if (gap < kU24Half)
        m_nExpected = (number + 1) & kU24Mask;
    Add(m_vAcks, number);
    return true;
}

void ReceivedDatagrams::Add(std::vector<NumberRange>& ranges, uint32_t number) {
    if (!ranges.empty()) {
        NumberRange& last = ranges.back();
        if (number >= last.min && number <= last.max)
            return;
        if (uint64_t(last.max) + 1 == number) {
            last.max = number;
            return;
        }
    }
    // First range that ends at or just before the number.
    auto it =
        std::lower_bound(ranges.begin(), ranges.end(), number,
                         [](const NumberRange& r, uint32_t n) { return uint64_t(r.max) + 1 < n; });
    if (it == ranges.end() || uint64_t(number) + 1 < it->min) {
        if (ranges.size() >= kMaxPendingRanges)
            return;
        ranges.insert(it, NumberRange{number, number});
        return;
    }
    if (number >= it->min && number <= it->max)
        return;
    if (uint64_t(it->max) + 1 == number) {
        it->max = number;
        auto after = it + 1;
        // Filling the hole between 5..6 and 8..9 with 7 leaves one range, 5..9.
        if (after != ranges.end() && uint64_t(number) + 1 == after->min) {
            it->max = after->max;
            ranges.erase(after);
        }
        return;
    }
    it->min = number;  // number + 1 == it->min
}

void ReceivedDatagrams::Reset() {
    m_nExpected = 0;
    // Swapping with a temporary gives the capacity back, which clear() would keep.
    std::vector<NumberRange>().swap(m_vAcks);
    std::vector<NumberRange>().swap(m_vNaks);
}

size_t ReceivedDatagrams::GetBufferBytes() const {
    return (m_vAcks.capacity() + m_vNaks.capacity()) * sizeof(NumberRange);
}

}  // namespace RakNet
