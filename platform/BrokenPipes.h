#pragma once

namespace platform {

// Makes a write to a pipe or socket whose reader has gone fail with EPIPE
// instead of ending the process with SIGPIPE: a program whose output is piped
// into another one that ends early (corvisk | head) keeps running. Call once,
// first thing in main, before any thread starts.
void ignoreBrokenPipes();

} // namespace platform
