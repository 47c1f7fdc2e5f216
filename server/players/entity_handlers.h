// The client's reports about objects, checkpoints and spheres: a shot at or
// a touch of an object (181, 182), entering or leaving a checkpoint or a
// sphere (186, 187), and the plugin events they raise.
#pragma once

class CCheckpointPool;
class CNetwork;
class CObjectPool;
class CSpherePool;

// Each handler finds its entity by id in its pool.
void RegisterEntityHandlers(CNetwork& network, CObjectPool& objects, CCheckpointPool& checkpoints,
                            CSpherePool& spheres);
