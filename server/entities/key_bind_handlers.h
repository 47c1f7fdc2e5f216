// The client message of the key bindings: a press or release report.
#pragma once

class CNetwork;

void RegisterKeyBindHandlers(CNetwork* pNetwork);
