/*
 * Fills in the address, descriptor and clock helpers that the rest of the transport passes around.
 * SystemAddress text goes in through FromString and ParseDotted and out through ToString, both
 * copying the four octets byte by byte, so byte order needs no conversion. The three clocks share
 * one microsecond source and differ only in unit and width.
 */
#include "transport/rak_net_types.h"

#include "platform/ticks.h"

#include <cstdio>
#include <cstring>

namespace RakNet {

// The header's extern declaration gives these constants one shared definition; without it, a const
// at namespace scope would be private to each source file.
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;

namespace {

// Parses exactly four dotted decimal octets (0 to 255 each, nothing after).
bool ParseDotted(const char* text, unsigned char octets[4]) {
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        unsigned int value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned int>(*p - '0');
            // Checking inside the loop stops long input before value can overflow: "256" fails at
            // its third digit, "0001" at its fourth, while "001" passes as 1.
            if (++digits > 3 || value > 255) {
                return false;
            }
            ++p;
        }
        octets[i] = static_cast<unsigned char>(value);
        if (i < 3) {
            if (*p != '.') {
                return false;
            }
            ++p;
        }
    }
    return *p == '\0';
}

}  // namespace

// A host that does not parse leaves address and port at 0, so IsUnassigned tells whether
// construction worked.
SystemAddress::SystemAddress(const char* host, uint16_t hostPort) {
    FromString(host, hostPort);
}

bool SystemAddress::FromString(const char* host, uint16_t hostPort) {
    // Clearing first means a failed parse cannot leave the old endpoint behind; systemIndex is not
    // touched.
    address = 0;
    port = 0;
    if (host == nullptr) {
        return false;
    }
    unsigned char octets[4];
    if (std::strcmp(host, "localhost") == 0) {
        octets[0] = 127;
        octets[1] = 0;
        octets[2] = 0;
        octets[3] = 1;
    } else if (!ParseDotted(host, octets)) {
        return false;
    }
    // Network order: the first octet sits in the lowest-addressed byte.
    std::memcpy(&address, octets, 4);
    port = hostPort;
    return true;
}

void SystemAddress::ToString(bool withPort, char* out, size_t outSize, char separator) const {
    if (out == nullptr || outSize == 0) {
        return;
    }
    unsigned char octets[4];
    std::memcpy(octets, &address, 4);
    if (withPort) {
        std::snprintf(out, outSize, "%u.%u.%u.%u%c%u", octets[0], octets[1], octets[2], octets[3],
                      separator, static_cast<unsigned int>(port));
    } else {
        std::snprintf(out, outSize, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    }
}

SystemAddress::Text SystemAddress::ToString(bool withPort, char separator) const {
    Text text;
    ToString(withPort, text.text, sizeof(text.text), separator);
    return text;
}

SocketDescriptor::SocketDescriptor(unsigned short p, const char* host) : port(p) {
    if (host != nullptr) {
        std::snprintf(hostAddress, sizeof(hostAddress), "%s", host);
    }
}

TimeUS GetTimeUS() {
    return PlatformGetTimeUS();
}

Time GetTime() {
    return static_cast<Time>(GetTimeUS() / 1000);
}

TimeMS GetTimeMS() {
    return static_cast<TimeMS>(GetTimeUS() / 1000);
}

}  // namespace RakNet
