#pragma once

// The form of every client and internal message handler: the sender's
// connection slot (-1 when it has none), the id the message arrived under,
// and the payload after the id. The payload belongs to the received packet
// and is valid only during the call.
typedef void (*MessageHandler)(int playerIndex, int messageId, const unsigned char* payload,
                               unsigned int length);

// Ids that can carry a handler.
const int FIRST_HANDLER_ID = 145;
const int LAST_HANDLER_ID = 344;
const int HANDLER_COUNT = LAST_HANDLER_ID - FIRST_HANDLER_ID + 1;

// Internal messages: raised inside the server, never accepted from the wire.
const int MSG_CONNECTION_ENDED = 145;
const int MSG_CONNECTION_OPENED = 146;
const int MSG_FILE_PUSHES_COMPLETE = 256;
