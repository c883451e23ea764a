#pragma once

#include <QStringList>

// Collects every warning Qt prints while it lives; QML views treat any warning
// as a bug, so UI tests assert that none was seen.
class QmlWarningGuard
{
public:
    QmlWarningGuard();
    ~QmlWarningGuard();
    QStringList warnings() const;
};
