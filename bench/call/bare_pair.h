#pragma once

#include <QElapsedTimer>

#include <optional>

// Two bare webrtcbin peers in one process, the floor of the call benchmark:
// test sources, the client's encoders and codecs, offer and answer handed
// over directly, candidates passed from one element to the other, decoded
// video counted at an appsink. No Qt objects, no server, no signalling.
struct BareCallTimes
{
    double connectedMs = 0; // offer made -> both ends connected
    double firstFrameMs = 0; // offer made -> both ends decoded a remote frame
};

class BarePair
{
public:
    BarePair();
    ~BarePair();
    BarePair(const BarePair &) = delete;
    BarePair &operator=(const BarePair &) = delete;

    // Negotiates and waits for media both ways; none when that took too long.
    std::optional<BareCallTimes> connect(int timeoutMs = 20000);

private:
    struct Peer;
    Peer *m_offerer;
    Peer *m_answerer;
    QElapsedTimer m_clock;
};
