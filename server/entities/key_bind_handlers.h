// The client message of the key bindings: a press or release report.
#pragma once

class CKeyBindTable;
class CNetwork;

void RegisterKeyBindHandlers(CNetwork& network, CKeyBindTable& table);
