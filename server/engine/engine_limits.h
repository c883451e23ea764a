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
};
