#pragma once

#include "features/appearance/appearance_store.h"
#include "features/chats/chat_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// What the composer holds: the text being written and the message a send
// answers, both kept per chat, so nothing written in one chat shows up in
// another; and, for the whole screen, the idle glyph (microphone or camera)
// and a voice message ready to go.
class ChatComposer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString chatId READ chatId NOTIFY chatChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString replyToId READ replyToId NOTIFY replyChanged)
    Q_PROPERTY(QString replyToText READ replyToText NOTIFY replyChanged)
    Q_PROPERTY(bool micMode READ micMode NOTIFY micModeChanged)
    Q_PROPERTY(bool voiceReady READ voiceReady NOTIFY voiceReadyChanged)

public:
    using QObject::QObject;

    QString chatId() const { return m_chatId; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString replyToId() const { return m_replyToId; }
    QString replyToText() const { return m_replyToText; }
    bool micMode() const { return m_micMode; }
    bool voiceReady() const { return m_voiceReady; }

    // Another chat opens: the text and reply target written here stay with
    // the chat left, and those left in the chat opened come back.
    Q_INVOKABLE void openChat(const QString &chatId);
    // Something to send: text beyond blanks, or a voice message.
    Q_INVOKABLE static bool canSend(const QString &text, bool voiceReady);
    // The reply bar shows the message as a preview, its spoilers hidden;
    // ranges as QML hands them over. The field takes the keyboard.
    Q_INVOKABLE void replyTo(const QString &messageId, const QString &text, const QVariant &ranges);
    Q_INVOKABLE void clearReply();
    Q_INVOKABLE void toggleMic();
    // A long press on the idle glyph: strong feedback, then the voice message is ready.
    Q_INVOKABLE void readyVoice(AppearanceStore *appearance);
    // Sends the trimmed text (or the voice message) to the chat, answering the
    // reply target, and clears the text, the target and the voice message.
    // False, and nothing changes, when there is nothing to send.
    Q_INVOKABLE bool send(ChatStore *chats, const QString &chatId, const QString &text);

Q_SIGNALS:
    void chatChanged();
    void textChanged();
    void replyChanged();
    // A reply was chosen: what the user types next belongs in the field.
    void replyStarted();
    void micModeChanged();
    void voiceReadyChanged();

private:
    struct Draft
    {
        QString text;
        QString replyToId;
        QString replyToText;
    };

    void setReply(const QString &messageId, const QString &previewText);
    void setVoiceReady(bool ready);

    QString m_chatId;
    QString m_text;
    QString m_replyToId;
    QString m_replyToText;
    // What was left written in the other chats, by chat id.
    QHash<QString, Draft> m_drafts;
    bool m_micMode = true;
    bool m_voiceReady = false;
};
