#include "chat_selection.h"

#include "chat_view_rules.h"
#include "core/record_list_model.h"
#include "features/chats/chat_records.h"

ChatSelection::ChatSelection(QObject *parent)
    : QObject(parent)
{ }

void ChatSelection::setModel(RecordListModelBase *model)
{
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        const auto changed = [this] { follow(); };
        connect(m_model, &QAbstractItemModel::modelReset, this, changed);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(m_model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
        connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) { rowsAdded(last); });
    }
    Q_EMIT modelChanged();
    follow();
}

bool ChatSelection::select(int row)
{
    const QString before = m_chatId;
    m_selected = row;
    follow();
    return m_chatId != before;
}

void ChatSelection::componentComplete()
{
    m_complete = true;
    if (!m_chatId.isEmpty())
        Q_EMIT openChatChanged();
}

void ChatSelection::rowsAdded(int last)
{
    if (m_awaitingNew) {
        m_awaitingNew = false;
        m_selected = last;
    }
    follow();
}

void ChatSelection::follow()
{
    const int count = m_model ? m_model->count() : 0;
    const int row = ChatViewRules::openRow(m_selected, count);
    // The list shrinking under the selection moves the selection itself back.
    if (row >= 0)
        m_selected = row;
    const QString chatId = row >= 0 ? m_model->get(row).value<DemoChat>().id : QString();
    if (row != m_row) {
        m_row = row;
        Q_EMIT selectedIndexChanged();
    }
    if (chatId == m_chatId)
        return;
    m_chatId = chatId;
    // While the screen is being built nobody listens yet: componentComplete announces.
    if (m_complete)
        Q_EMIT openChatChanged();
}
