/*
 * Holds the reply target, glyph mode and voice flag between user actions. A successful send uses
 * up the reply and voice state, then passes the message to the chat store.
 */
#include "chat_composer.h"

#include "features/appearance/appearance_store.h"
#include "features/chats/chat_store.h"
#include "features/chats/views/rich_text_view.h"

bool ChatComposer::canSend(const QString &text, bool voiceReady)
{
    return voiceReady || !text.trimmed().isEmpty();
}

void ChatComposer::replyTo(const QString &messageId, const QString &text, const QVariant &ranges)
{
    m_replyToId = messageId;
    // Reduced to a preview here, so replyToText never holds the text under a spoiler range.
    m_replyToText = previewText(text, rangesFromQml(ranges));
    Q_EMIT replyChanged();
}

void ChatComposer::clearReply()
{
    if (m_replyToId.isEmpty() && m_replyToText.isEmpty())
        return;
    m_replyToId.clear();
    m_replyToText.clear();
    Q_EMIT replyChanged();
}

void ChatComposer::toggleMic()
{
    m_micMode = !m_micMode;
    Q_EMIT micModeChanged();
}

void ChatComposer::readyVoice(AppearanceStore *appearance)
{
    if (appearance)
        appearance->playHaptic(QStringLiteral("strong"));
    setVoiceReady(true);
}

bool ChatComposer::send(ChatStore *chats, const QString &chatId, const QString &text)
{
    if (!chats || !canSend(text, m_voiceReady))
        return false;
    // Copy the id before clearReply empties it. The reply and voice signals fire before the store
    // is asked to send.
    const QString replyId = m_replyToId;
    clearReply();
    setVoiceReady(false);
    chats->startSendChatMessage(chatId, replyId, text.trimmed());
    return true;
}

void ChatComposer::setVoiceReady(bool ready)
{
    if (m_voiceReady == ready)
        return;
    m_voiceReady = ready;
    Q_EMIT voiceReadyChanged();
}
