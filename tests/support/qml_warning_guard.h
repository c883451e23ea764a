#pragma once

#include <QStringList>

// Collects every QML warning printed while it lives; a QML warning is a bug,
// so UI tests assert that none was seen.
class QmlWarningGuard
{
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QStringList warnings() const;
};
