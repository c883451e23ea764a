/*
 * Works out labels and default choices for the forum views from category records, with no state of
 * its own.
 */
#include "features/forum/views/forum_view_rules.h"

#include <QVariantMap>

namespace {

ForumCategoryItem category(const char *id, const char *en, const char *ru)
{
    ForumCategoryItem item;
    item.id = QString::fromLatin1(id);
    item.title = { { QStringLiteral("en"), QString::fromUtf8(en) },
        { QStringLiteral("ru"), QString::fromUtf8(ru) } };
    return item;
}

} // namespace

ForumCategoryItem ForumViewRules::allCategory()
{
    return category("all", "All", "Все");
}

QString ForumViewRules::chipLabel(const ForumCategoryItem &category, const QString &language)
{
    // allChipLabel("ru", 12) gives "Все 12": the title in that language, a space, the count.
    return category.label(language) + QLatin1Char(' ') + QString::number(category.topicCount);
}

QString ForumViewRules::allChipLabel(const QString &language, int loadedTopics)
{
    ForumCategoryItem all = allCategory();
    all.topicCount = loadedTopics;
    return chipLabel(all, language);
}

QVariantList ForumViewRules::sectionChoices(
    RecordListModelBase *categories, const QString &language)
{
    QList<ForumCategoryItem> items;
    // The null test in the condition makes a missing model count as empty, which leads to the
    // "General" fallback below.
    for (int row = 0; categories && row < categories->count(); ++row)
        items.append(categories->get(row).value<ForumCategoryItem>());
    if (items.isEmpty())
        items.append(category("general", "General", "Общее"));
    QVariantList choices;
    for (const ForumCategoryItem &item : std::as_const(items))
        choices.append(QVariantMap {
            { QStringLiteral("id"), item.id }, { QStringLiteral("label"), item.label(language) } });
    return choices;
}

QString ForumViewRules::initialSection(const QString &forumCategory, const QVariantList &choices)
{
    // This matches createForumTopic(), which sends "all" as "general".
    const QString wanted
        = forumCategory == QLatin1String("all") ? QStringLiteral("general") : forumCategory;
    for (const QVariant &choice : choices) {
        if (choice.toMap().value(QStringLiteral("id")).toString() == wanted)
            return wanted;
    }
    // With choices "news" and "help" and the category "all", "general" is not found and "news" is
    // returned; with no choices "general" itself is.
    return choices.isEmpty() ? wanted
                             : choices.first().toMap().value(QStringLiteral("id")).toString();
}
