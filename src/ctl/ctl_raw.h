// korvel-ctl raw: the bytes given, sent as they are on the open port, and
// every byte received printed on its own line with its time, or as one JSON
// object (keys in alphabetical order, as every --json object's):
//   {"end": "quiet", "received": [{"char": null, "dec": 204, "echo": true,
//    "hex": "CC", "ms": 33.6}, …], "sent": "CC"}
// "end" is one of quiet, max-bytes, bound, gone, stopped, not-sent.
#pragma once

#include <cstdio>

#include "ctl_request.h"
#include "line_session.h"

// Returns the exit status: done when a byte came, no reply when none did,
// port when the port went away.
int RunRaw(LineSession& session, const CtlRequest& r, FILE* results);
