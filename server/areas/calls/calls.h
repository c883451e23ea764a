#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

// The calls of the chats, kept in memory: a call lives only as long as the
// server runs. One live call per chat. An ended call is let go of with its
// signals; the newest keptEndedCalls are remembered by id and chat alone, so a
// late request about one is still told the call ended. Every method is safe to
// call from any handler thread; each one checks and changes the state under one
// lock.
//
// Methods throw ApiError for refusals; callers check chat membership first.
class CallSessions
{
public:
    // The newest signals each call keeps for participants that catch up.
    static constexpr qsizetype keptSignals = 500;
    static constexpr int maxSignalPage = 200;
    static constexpr qsizetype maxSignalTypeLength = 32;
    static constexpr qsizetype maxPayloadBytes = 65536;
    static constexpr qsizetype keptEndedCalls = 1000;

    struct MediaState
    {
        std::optional<bool> audioMuted;
        std::optional<bool> videoEnabled;
        std::optional<bool> screenSharing;
    };

    // The chat of a call (for the membership check), or 404 "call_not_found".
    QString chatOf(const QString &callId) const;
    // The live call of a chat as JSON, or an inactive session without an id.
    QJsonObject activeFor(const QString &chatId) const;

    // 409 "call_already_active" when the chat has a live call.
    QJsonObject start(const QString &chatId, const QString &ownerId, const QString &kind,
        const QStringList &memberIds, const MediaState &media);
    QJsonObject join(const QString &callId, const QString &userId, const MediaState &media);
    // endForAll is the owner's only; the call ends too when nobody stays joined.
    QJsonObject leave(const QString &callId, const QString &userId, bool endForAll);
    QJsonObject updateState(const QString &callId, const QString &userId, const MediaState &media);

    // Stores a signal of a joined participant and returns its record.
    QJsonObject addSignal(const QString &callId, const QString &senderId, const QString &signalType,
        const QJsonObject &payload, const std::optional<QString> &targetUserId);
    // The signals the user may read after afterId (all kept when the id is not
    // among them), oldest first, at most limit; none once the call ended.
    QJsonArray signalsFor(const QString &callId, const QString &userId,
        const std::optional<QString> &afterId, int limit) const;

private:
    struct Participant
    {
        QString userId;
        QString role;
        QString state;
        bool audioMuted = false;
        bool videoEnabled = false;
        bool screenSharing = false;
        QString joinedAt;
        QString leftAt;
    };
    struct Call
    {
        QString id;
        QString chatId;
        QString ownerId;
        QString kind;
        QString status;
        QString createdAt;
        QString endedAt;
        QList<Participant> participants;
        QList<QJsonObject> signalRecords;
    };

    Call &liveCall(const QString &callId);
    static Participant &participant(Call &call, const QString &userId);
    static Participant &joinedParticipant(Call &call, const QString &userId);
    static void end(Call &call);
    void forget(const Call &call);
    static QJsonObject toJson(const Call &call);

    mutable QMutex m_mutex;
    QHash<QString, Call> m_calls; // the live ones
    QHash<QString, QString> m_liveCallByChat;
    QHash<QString, QString> m_endedCallChats; // call id to chat id
    QList<QString> m_endedOrder; // oldest first
};
