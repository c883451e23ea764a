#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class VeluntState;

// The profile setup screen's message and its save rule.
class ProfileSetupForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VeluntState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    using QObject::QObject;

    VeluntState *appState() const { return m_state; }
    void setAppState(VeluntState *state);
    QString message() const { return m_message; }

    Q_INVOKABLE void save(
        const QString &username, const QString &firstName, const QString &lastName);
    QCoro::Task<> saveTask(QString username, QString firstName, QString lastName);

Q_SIGNALS:
    void changed();
    void appStateChanged();

private:
    QPointer<VeluntState> m_state;
    QString m_message;
};
