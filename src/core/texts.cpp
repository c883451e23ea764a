/*
 * Fills a property map with one translation per key and, on a language change, rewrites only the
 * entries that differ.
 */
#include "core/texts.h"

#include "core/localization.h"

VeluntTexts::VeluntTexts(const QString &language, QObject *parent)
    : QQmlPropertyMap(this, parent)
{
    QVariantHash texts;
    for (const QString &key : veluntTranslationKeys())
        texts.insert(key, veluntTranslate(language, key));
    insert(texts);
    // Must follow the insert: afterwards no key can be added, though existing values can still
    // change.
    freeze();
}

void VeluntTexts::setLanguage(const QString &language)
{
    for (const QString &key : keys()) {
        const QString text = veluntTranslate(language, key);
        if (value(key).toString() != text)
            insert(key, text);
    }
}

QVariant VeluntTexts::updateValue(const QString &key, const QVariant &)
{
    return value(key);
}
