#pragma once

#include <chrono>
#include <cstddef>

// What one connection may take, and how long it may keep the server waiting.
struct EngineLimits
{
    std::chrono::seconds headerTimeout { 10 }; // from connecting to a complete request head
    std::chrono::seconds idleTimeout { 60 }; // between two requests on one connection
    std::chrono::seconds transferTimeout { 30 }; // longest pause within a body, either way
    std::size_t maxHeaderBytes = 16 * 1024;
    int maxConnections = 1000;
    int workerThreads = 16;
    // An event channel: the largest message (and so frame) its client may send,
    // and how far the client may fall behind, in events and in their bytes not
    // yet sent, before it is dropped.
    std::size_t maxEventMessageBytes = 64 * 1024;
    std::size_t maxQueuedEvents = 4096;
    std::size_t maxQueuedEventBytes = 4 * 1024 * 1024;
};
