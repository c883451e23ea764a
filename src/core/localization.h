#pragma once

#include <QString>
#include <QStringList>

// The interface texts in Russian ("ru") and English ("en"). The table is a
// constant of the program: there are no translation files to load.

// The text of key in language. Falls back to English, then to Russian, and
// finally to the key itself, so it never returns nothing.
QString veluntTranslate(const QString &language, const QString &key);

// Every key of the table, in stored order. Both languages hold exactly these keys.
QStringList veluntTranslationKeys();
