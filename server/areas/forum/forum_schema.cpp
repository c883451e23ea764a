#include "areas/forum/forum_area.h"

namespace {

// Categories and topics.
QStringList categoriesAndTopics()
{
    return {
        QStringLiteral("CREATE TABLE forum_categories ("
                       " id TEXT PRIMARY KEY,"
                       " title TEXT NOT NULL,"
                       " position INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE forum_topics ("
                       " id TEXT PRIMARY KEY,"
                       " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " category TEXT NOT NULL REFERENCES forum_categories(id),"
                       " title TEXT NOT NULL,"
                       " body TEXT NOT NULL DEFAULT '',"
                       " tags TEXT NOT NULL DEFAULT '[]',"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " status TEXT NOT NULL DEFAULT 'open',"
                       " moderation_status TEXT NOT NULL DEFAULT 'ready',"
                       " reaction_counts TEXT NOT NULL DEFAULT '{}',"
                       " post_count INTEGER NOT NULL DEFAULT 0,"
                       " subscription_count INTEGER NOT NULL DEFAULT 0,"
                       " report_count INTEGER NOT NULL DEFAULT 0,"
                       " view_count INTEGER NOT NULL DEFAULT 0,"
                       " pinned INTEGER NOT NULL DEFAULT 0,"
                       " locked INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL,"
                       " last_post_at INTEGER)"),
        QStringLiteral("CREATE INDEX forum_topics_category ON forum_topics(category)"),
    };
}

} // namespace

// The forum's tables.
AreaSchema forumSchema()
{
    return { QStringLiteral("forum"),
        {
            { .sharedVersion = 1, .statements = categoriesAndTopics() },
        } };
}
