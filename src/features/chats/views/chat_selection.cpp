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
    show(ChatViewRules::openRow(row, m_model ? m_model->count() : 0));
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
        show(last);
        return;
    }
    follow();
}

int ChatSelection::rowOf(const QString &chatId) const
{
    if (chatId.isEmpty() || !m_model)
        return -1;
    for (int row = 0; row < m_model->count(); ++row) {
        if (m_model->get(row).value<DemoChat>().id == chatId)
            return row;
    }
    return -1;
}

// The open chat stays open wherever its row goes (the server orders chats by
// activity). Only when it is gone does the row it had open another.
void ChatSelection::follow()
{
    const int row = rowOf(m_chatId);
    if (row >= 0 || m_chatId.isEmpty()) {
        show(row >= 0 ? row : ChatViewRules::openRow(m_selected, m_model ? m_model->count() : 0));
        return;
    }
    // A chat that moves is removed and inserted again: decide once the list
    // has settled whether the open chat is really gone.
    if (m_settling)
        return;
    m_settling = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_settling = false;
            const int settled = rowOf(m_chatId);
            show(settled >= 0 ? settled
                              : ChatViewRules::openRow(m_selected, m_model ? m_model->count() : 0));
        },
        Qt::QueuedConnection);
}

void ChatSelection::show(int row)
{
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
