#pragma once

// Whether the connector has been asked to end (the stop message, or SIGTERM,
// SIGINT or SIGHUP), for work that would otherwise keep it for seconds: the
// fetch and translation of a library, which are given up, unlike a song copy,
// which is finished. On the main thread it first serves the messages waiting
// (at most every few milliseconds), so that a stop message gets in; other
// threads read what the main thread found last. Thread-safe.
bool endRequested();

// The signal thread's part: an end was asked for. Thread-safe.
void noteEndRequested();

// Marks the calling thread as the main thread, the one that serves our window.
void markMainThread();
