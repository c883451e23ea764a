#pragma once

#include <QQmlPropertyMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The interface texts of the current language, one property per translation
// key, for views to bind to: texts.cloud, or texts[key] for a key known only at
// run time. A change of language replaces only the texts that differ, so only
// the bindings that read one of them are evaluated again. Views read the texts;
// a value written from QML is refused.
//
// Declares no properties or methods of its own: every name on the map is a key.
class VeluntTexts : public QQmlPropertyMap
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The texts belong to the session")

public:
    explicit VeluntTexts(const QString &language, QObject *parent = nullptr);

    void setLanguage(const QString &language);

protected:
    QVariant updateValue(const QString &key, const QVariant &input) override;
};
