#pragma once

#include "features/chats/chat_records.h"
#include "services/velunt_api.h"

#include <optional>

// The chat endpoints. Holds the transport by reference: keep it alive while
// its requests run.
class ChatApi
{
public:
    explicit ChatApi(VeluntApi &api)
        : m_api(api)
    { }

    QCoro::Task<QList<VeluntChat>> listChats();
    QCoro::Task<QList<VeluntMessage>> listMessages(QString chatId);
    QCoro::Task<VeluntMessage> sendMessage(QString chatId, QString text,
        std::optional<QString> replyToMessageId, QJsonArray richRanges);
    QCoro::Task<QList<VeluntMessage>> forwardMessage(QString messageId, QStringList targetChatIds);
    QCoro::Task<VeluntChat> createChat(QString title);
    QCoro::Task<> markChatRead(QString chatId);

private:
    VeluntApi &m_api;
};
