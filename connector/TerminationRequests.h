#pragma once

#include "platform/WindowMessages.h"

// SIGTERM (the session ending, kill), SIGINT and SIGHUP end the connector by
// the road of the stop message: the copy in progress is finished and
// answered, the endpoint removed, and the exit status is 0.
//
// Call on the main thread before any other thread is started: the signals
// are blocked in every thread (so no device call is ever interrupted) and
// taken in by one thread of their own, which posts the end to loop (the
// main thread's loop) once the first of them arrives.
void endLoopOnTerminationRequests(platform::TaskPoster loop);
