#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One destination of the main navigation. The label is the translation of id;
// icon is a Material Icons ligature name.
struct NavDestinationSpec
{
    Q_GADGET
    QML_VALUE_TYPE(navDestinationSpec)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString id;
    QString icon;

    bool operator==(const NavDestinationSpec &) const = default;
};

// The five destinations in their default order: books, exchange, cloud, chats, profile.
QList<NavDestinationSpec> defaultTabOrder();
