#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// The countdown after an e-mail code request: N, N-1, ..., 1 seconds, then 0.
// While it runs the code button is inert.
class CodeCooldown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each form owns its countdown")
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool running READ running NOTIFY secondsChanged)

public:
    explicit CodeCooldown(QObject *parent = nullptr);

    int seconds() const { return m_seconds; }
    bool running() const { return m_seconds > 0; }
    // Starts again from max(seconds, 1); a running countdown is replaced.
    void start(qint64 seconds);
    void stop();
    // Tests shorten the one-second tick.
    void setTickInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

Q_SIGNALS:
    void secondsChanged();

private:
    void tick();

    QTimer m_timer;
    int m_seconds = 0;
};
