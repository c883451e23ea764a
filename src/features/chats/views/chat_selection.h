#pragma once

#include "core/record_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

// Which chat the chats screen has open. The open chat keeps its id as the list
// changes (a refresh reorders, a new chat, rows removed under the selection);
// when it disappears, the chat at its row opens instead. It announces
// openChatChanged only when a different chat opens, so the screen binds the chat
// channel once per change rather than on every update of the list.
class ChatSelection : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(RecordListModelBase *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QString openChatId READ openChatId NOTIFY openChatChanged)

public:
    explicit ChatSelection(QObject *parent = nullptr);

    RecordListModelBase *model() const { return m_model; }
    void setModel(RecordListModelBase *model);
    // The open row, or -1 when there are no chats.
    int selectedIndex() const { return m_row; }
    QString openChatId() const { return m_chatId; }

    // Opens the chat at row; true when that changed the open chat.
    Q_INVOKABLE bool select(int row);
    // The next chat added to the list opens: the one a create request returns.
    Q_INVOKABLE void selectNextAdded() { m_awaitingNew = true; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void modelChanged();
    void selectedIndexChanged();
    // A different chat is open (or none): the screen binds it now.
    void openChatChanged();

private:
    void follow();
    void show(int row);
    void rowsAdded(int last);
    int rowOf(const QString &chatId) const;

    QPointer<RecordListModelBase> m_model;
    int m_selected = 0;
    int m_row = -1;
    QString m_chatId;
    bool m_awaitingNew = false;
    bool m_settling = false;
    bool m_complete = false;
};
