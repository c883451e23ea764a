#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The spoilers a reader has revealed, per message id. The chat room owns it, so
// a bubble scrolled away and created again shows its spoilers as it left them.
class SpoilerReveals : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Bumped at every change; views pass it to revealed() so they re-ask.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    using QObject::QObject;

    int revision() const { return m_revision; }
    // spoilerIndex counts the message's spoilers in text order.
    Q_INVOKABLE bool revealed(const QString &messageId, int spoilerIndex, int revision = 0) const;
    Q_INVOKABLE void toggle(const QString &messageId, int spoilerIndex);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QSet<int>> m_revealed;
    int m_revision = 0;
};
