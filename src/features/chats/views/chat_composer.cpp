/*
 * Holds one live draft, the text and reply target on screen, and parks the drafts of other chats
 * in m_drafts. The setters compare first, so their signals go out only when a value really
 * changes. Opening a chat swaps drafts, and sending empties the live one before the store gets the
 * message.
 */
#include "chat_composer.h"

#include "features/appearance/appearance_store.h"
#include "features/chats/chat_store.h"
#include "features/chats/views/rich_text_view.h"

void ChatComposer::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void ChatComposer::openChat(const QString &chatId)
{
    if (chatId == m_chatId)
        return;
    const Draft left { m_text, m_replyToId, m_replyToText };
    // A draft with neither text nor reply target is removed, so m_drafts gains no empty entries.
    // Text made of blanks alone is still kept.
    if (left.text.isEmpty() && left.replyToId.isEmpty())
        m_drafts.remove(m_chatId);
    else
        m_drafts.insert(m_chatId, left);
    // take() also removes the entry, and yields an empty draft for a chat that has none, which
    // clears the text and reply below.
    const Draft resumed = m_drafts.take(chatId);
    m_chatId = chatId;
    Q_EMIT chatChanged();
    setText(resumed.text);
    setReply(resumed.replyToId, resumed.replyToText);
}

bool ChatComposer::canSend(const QString &text, bool voiceReady)
{
    return voiceReady || !text.trimmed().isEmpty();
}

void ChatComposer::replyTo(const QString &messageId, const QString &text, const QVariant &ranges)
{
    setReply(messageId, previewText(text, rangesFromQml(ranges)));
    Q_EMIT replyStarted();
}

void ChatComposer::clearReply()
{
    setReply({}, {});
}

void ChatComposer::setReply(const QString &messageId, const QString &previewText)
{
    if (m_replyToId == messageId && m_replyToText == previewText)
        return;
    m_replyToId = messageId;
    m_replyToText = previewText;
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
    // Copied first, because clearReply() empties m_replyToId.
    const QString replyId = m_replyToId;
    clearReply();
    setVoiceReady(false);
    setText({});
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
