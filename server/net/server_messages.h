// Every message the server sends, in id order: the one list from which the
// id constants and the send settings of each message come, so that no
// writer states an id or a reliability of its own.
#pragma once

// X(id, name, reliability, priority, ordering channel). Only the sync relays
// and the far positions may be lost; the redirect yields to everything else.
// The server sends nothing with id 237, 257, 258, 259 or 264.
// clang-format off
#define ZORV_SERVER_MESSAGES(X)                                                                    \
    X(147, OnFootSyncRelay, UNRELIABLE, HIGH_PRIORITY, 0)                                          \
    X(148, AimSyncRelay, UNRELIABLE, HIGH_PRIORITY, 0)                                             \
    X(149, DriverSyncRelay, UNRELIABLE, HIGH_PRIORITY, 0)                                          \
    X(150, PassengerSyncRelay, UNRELIABLE, HIGH_PRIORITY, 0)                                       \
    X(151, VehicleSyncRelay, UNRELIABLE, HIGH_PRIORITY, 0)                                         \
    X(152, PlayerInfo, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                         \
    X(153, PlayerLeft, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                         \
    X(154, PlayerNameChange, RELIABLE, HIGH_PRIORITY, 0)                                           \
    X(155, PlayerDied, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                         \
    X(156, PlayerStreamIn, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(157, PlayerStreamOut, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(158, PlayerClassByte1, RELIABLE, HIGH_PRIORITY, 0)                                           \
    X(159, PlayerClassByte0, RELIABLE, HIGH_PRIORITY, 0)                                           \
    X(160, PlayerColour, RELIABLE, HIGH_PRIORITY, 0)                                               \
    X(161, PlayerAlpha, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(162, EnterVehicleNotice, RELIABLE, HIGH_PRIORITY, 0)                                         \
    X(163, EnterVehicleReply, RELIABLE, HIGH_PRIORITY, 0)                                          \
    X(164, PlayerRelayCOut, RELIABLE, HIGH_PRIORITY, 0)                                            \
    X(165, PlayerScore, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(166, PlayerFlagsHigh, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(167, PlayerBytePair, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(168, PlayerRelayAOut, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(169, PlayerRelayBOut, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(170, WorldSettingsUpdate, RELIABLE, HIGH_PRIORITY, 0)                                        \
    X(171, ClockUpdate, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(172, ExtraSettingsUpdate, RELIABLE, HIGH_PRIORITY, 0)                                        \
    X(173, ServerNameUpdate, RELIABLE, HIGH_PRIORITY, 0)                                           \
    X(174, ServerWelcome, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(175, JoinRejected, RELIABLE, HIGH_PRIORITY, 0)                                               \
    X(176, SpectateTarget, RELIABLE, HIGH_PRIORITY, 0)                                             \
    X(177, SelectionReply, RELIABLE, HIGH_PRIORITY, 0)                                             \
    X(178, KickNotice, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                         \
    X(179, PlayerHealth, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(180, PlayerArmour, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(181, PlayerForceSpawn, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(182, PlayerForceUnspawn, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                 \
    X(183, PlayerMoney, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(184, PlayerPosition, RELIABLE, HIGH_PRIORITY, 0)                                             \
    X(185, PlayerSpeed, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(186, PlayerSpeedAdd, RELIABLE, HIGH_PRIORITY, 0)                                             \
    X(187, PlayerHeading, RELIABLE, HIGH_PRIORITY, 0)                                              \
    X(188, PlayerLevel, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(189, PlayerWeaponsReset, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                 \
    X(190, PlayerWeaponSlot, RELIABLE, HIGH_PRIORITY, 0)                                           \
    X(191, PlayerWeapon, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(192, PlayerWeaponRemove, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                 \
    X(193, PlayerFlags, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                        \
    X(194, PlayerCamera, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(195, PlayerCameraRestore, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                \
    X(196, ScoreList, RELIABLE, HIGH_PRIORITY, 0)                                                  \
    X(197, FarPositions, UNRELIABLE, HIGH_PRIORITY, 0)                                             \
    X(198, ShotRelay, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                          \
    X(199, ProjectileRelay, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(200, Explosion, RELIABLE, HIGH_PRIORITY, 0)                                                  \
    X(201, SoundAtPosition, RELIABLE, HIGH_PRIORITY, 0)                                            \
    X(202, ClientMessage, RELIABLE, HIGH_PRIORITY, 0)                                              \
    X(203, GameMessage, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(204, ChatRelay, RELIABLE, HIGH_PRIORITY, 0)                                                  \
    X(205, PrivateMessageRelay, RELIABLE, HIGH_PRIORITY, 0)                                        \
    X(206, ObjectCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(207, ObjectDestroy, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(208, ObjectAlpha, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                        \
    X(209, ObjectReportFlags, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                  \
    X(210, ObjectRotateTo, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(211, ObjectMoveTo, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(212, ObjectRotation, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(213, ObjectPosition, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(214, PickupCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(215, PickupDestroy, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(216, PickupAlpha, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                        \
    X(217, PickupPosition, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(218, PickupRefreshNotice, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                \
    X(219, StreamKeySetUpdate, RELIABLE, HIGH_PRIORITY, 0)                                         \
    X(220, VehicleRules, RELIABLE, HIGH_PRIORITY, 0)                                               \
    X(221, KeyBinds, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                           \
    X(222, WeaponRules, RELIABLE, HIGH_PRIORITY, 0)                                                \
    X(223, MapMarkerCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(224, MapMarkerDelete, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(225, ChannelEntryUpdate, RELIABLE, HIGH_PRIORITY, 0)                                         \
    X(226, ScreenImageShow, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(227, ScreenImageHide, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(228, ScreenImagePosition, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                \
    X(229, ScreenImageOrigin, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                  \
    X(230, ScreenImageAngle, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(231, ScreenImageAlpha, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(232, ScreenItemFlag, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(233, ScreenTextShow, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(234, ScreenTextHide, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(235, ScreenTextPosition, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                 \
    X(236, ScreenTextColour, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(238, VehicleCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(239, VehicleDestroy, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(240, VehiclePosition, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(241, VehicleRotation, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(242, VehicleColours, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                     \
    X(243, VehicleSpeed, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(244, VehicleSpeedAdd, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                    \
    X(245, VehicleRelativeSpeedAdd, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                            \
    X(246, VehicleTurnSpeed, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(247, VehicleTurnSpeedAdd, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                \
    X(248, VehicleRelativeTurnSpeedAdd, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                        \
    X(249, VehicleHealth, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(250, VehicleDamage, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(251, VehicleFlags, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(252, VehicleSyncTaken, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(253, VehicleSyncGiven, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(254, VehicleKilled, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(255, VehicleChannel, RELIABLE, HIGH_PRIORITY, 0)                                             \
    X(256, ServerRedirect, RELIABLE_ORDERED, LOW_PRIORITY, 0)                                      \
    X(260, CheckpointCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(261, CheckpointDestroy, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                  \
    X(262, CheckpointUpdate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(263, CheckpointColour, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                   \
    X(265, SphereCreate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(266, SphereDestroy, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                      \
    X(267, SphereUpdate, RELIABLE_ORDERED, HIGH_PRIORITY, 0)                                       \
    X(268, SphereColour, RELIABLE_ORDERED, HIGH_PRIORITY, 0)
// clang-format on

enum class ServerMessage : int {
// Turns one row of the list into one enumerator, for example VehicleCreate = 238, and drops the
// reliability, priority and channel, which have no place in an enum. The id is written out rather
// than counted up, so the gaps in the list survive: ScreenTextColour is 236 and the next
// enumerator is 238, not 237. A name used twice stops the build, but an id used twice does not,
// because C++ lets two enumerators share a value; a new row therefore needs its id checked against
// the list by hand.
#define ZORV_DECLARE_SERVER_MESSAGE(id, name, reliability, priority, channel) name = id,
    // Expands every row in place, so a message added to the list gets its constant without an edit
    // here. The comma that each row leaves behind is legal after the last enumerator too. The ids
    // run up to 268, past what one byte can hold, so code that stores or writes a ServerMessage
    // needs a wider type. The helper macro is undefined right after use, so files that include
    // this header do not inherit it, while the list macro stays defined and can be expanded again
    // with a different X to pick out the send settings.
    ZORV_SERVER_MESSAGES(ZORV_DECLARE_SERVER_MESSAGE)
#undef ZORV_DECLARE_SERVER_MESSAGE
};
