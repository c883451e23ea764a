#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One person's place in a call; only the state "joined" means in the call.
struct VeluntCallParticipant
{
    QString userId;
    QString state = QStringLiteral("invited");
    bool audioMuted = false;
    bool videoEnabled = false;
    bool screenSharing = false;

    bool joined() const { return state == QLatin1String("joined"); }

    static VeluntCallParticipant fromJson(const QJsonObject &json);
};

// The server's session of one chat's call.
struct VeluntCallSession
{
    bool active = false;
    QString id;
    QString chatId;
    QString ownerId;
    QString kind = QStringLiteral("audio");
    QString status = QStringLiteral("idle");
    QList<VeluntCallParticipant> participants;

    // Active and not ended: the call is live.
    bool live() const { return active && status != QLatin1String("ended"); }
    std::optional<VeluntCallParticipant> participantFor(const std::optional<QString> &userId) const;

    static VeluntCallSession fromJson(const QJsonObject &json);
};

// One negotiation message relayed by the server between participants.
struct VeluntCallSignal
{
    QString id;
    QString callId;
    QString senderId;
    QString signalType = QStringLiteral("signal");
    QJsonObject payload;
    std::optional<QString> targetUserId;

    static VeluntCallSignal fromJson(const QJsonObject &json);
};
