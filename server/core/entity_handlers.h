// The client's reports about objects, checkpoints and spheres: a shot at or
// a touch of an object (181, 182), entering or leaving a checkpoint or a
// sphere (186, 187).
#pragma once

class CNetwork;

void RegisterEntityHandlers(CNetwork* pNetwork);
