#pragma once

#include "core/record_list_model.h"
#include "features/forum/forum_records.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The choices the forum views make from the store's lists, kept out of QML so
// they can be tested without a window.
class ForumViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The chip before the categories, which shows every topic.
    Q_INVOKABLE static ForumCategoryItem allCategory();
    // A category chip: the title in language (else English, else the id)
    // and the count of its topics.
    Q_INVOKABLE static QString chipLabel(
        const ForumCategoryItem &category, const QString &language);
    // The "All" chip with the count of the topics loaded.
    Q_INVOKABLE static QString allChipLabel(const QString &language, int loadedTopics);
    // The tags a topic card shows.
    Q_INVOKABLE static QStringList cardTags(const QStringList &tags) { return tags.mid(0, 3); }
    // The section a new topic offers: the categories, or "General" alone
    // when none are loaded. Each is {"id", "label"}, the label in language.
    Q_INVOKABLE static QVariantList sectionChoices(
        RecordListModelBase *categories, const QString &language);
    // The section chosen at first: the selected category ("general" for
    // "all"), or the first choice when no choice has that id.
    Q_INVOKABLE static QString initialSection(
        const QString &forumCategory, const QVariantList &choices);
};
