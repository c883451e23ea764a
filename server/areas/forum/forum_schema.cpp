/*
 * Builds the SQL that creates the forum's tables, as two ordered steps under the name "forum". The
 * first step makes the categories and the topics; the second adds posts, reactions, subscriptions,
 * reports and a full-text index over the topics. Posts and subscriptions disappear with their
 * topic, and rows that belong to a user disappear with the user, through ON DELETE CASCADE where
 * foreign keys are enforced. The search index is kept current by triggers, so code that writes
 * topics does not touch it.
 */
#include "areas/forum/forum_area.h"

namespace {

// Categories and topics.
QStringList categoriesAndTopics()
{
    // A new topic needs just id, author_id, category, title and created_at; the defaults fill in
    // the rest. It then starts open, visible to everyone through moderation_status 'ready', and
    // with last_post_at null. The category reference has no ON DELETE action, so with foreign keys
    // enforced a category that still has topics cannot be deleted. The count columns are plain
    // stored numbers that no trigger in this schema updates: whatever adds a post, subscription or
    // report has to write them too.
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

// Replies, one reaction per user and kind, follows and reports, and the
// full-text index of the topics. The index reads its text from forum_topics by
// rowid; the triggers keep it in step with every change of a topic's title,
// body or tags, and "rebuild" indexes the topics a folder already holds.
QStringList repliesReactionsAndSearch()
{
    // The order matters: forum_search must exist before the rebuild at the end fills it. An fts5
    // table with external content cannot look up the old words itself, so the 'delete' rows must
    // repeat exactly the old title, body and tags. When a title changes from "Qt" to "SQL", the
    // update trigger first takes out "qt" under that rowid, then adds "sql". A change of
    // view_count alone does not fire it. Reactions and reports name their target by type and id,
    // without a foreign key, so deleting a target does not cascade to them.
    return {
        QStringLiteral("CREATE TABLE forum_posts ("
                       " id TEXT PRIMARY KEY,"
                       " topic_id TEXT NOT NULL REFERENCES forum_topics(id) ON DELETE CASCADE,"
                       " author_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " reply_to_post_id TEXT,"
                       " body TEXT NOT NULL,"
                       " language TEXT NOT NULL DEFAULT 'und',"
                       " status TEXT NOT NULL DEFAULT 'published',"
                       " reactions TEXT NOT NULL DEFAULT '{}',"
                       " report_count INTEGER NOT NULL DEFAULT 0,"
                       " created_at INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX forum_posts_topic ON forum_posts(topic_id, created_at)"),
        QStringLiteral("CREATE TABLE forum_reactions ("
                       " target_type TEXT NOT NULL,"
                       " target_id TEXT NOT NULL,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " reaction TEXT NOT NULL,"
                       " created_at INTEGER NOT NULL,"
                       " PRIMARY KEY (target_type, target_id, user_id, reaction)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE forum_subscriptions ("
                       " topic_id TEXT NOT NULL REFERENCES forum_topics(id) ON DELETE CASCADE,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " created_at INTEGER NOT NULL,"
                       " PRIMARY KEY (topic_id, user_id)) WITHOUT ROWID"),
        QStringLiteral("CREATE TABLE forum_reports ("
                       " target_type TEXT NOT NULL,"
                       " target_id TEXT NOT NULL,"
                       " user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                       " reason TEXT NOT NULL DEFAULT '',"
                       " created_at INTEGER NOT NULL,"
                       " PRIMARY KEY (target_type, target_id, user_id)) WITHOUT ROWID"),
        QStringLiteral("CREATE VIRTUAL TABLE forum_search USING fts5(title, body, tags,"
                       " content='forum_topics', content_rowid='rowid',"
                       " tokenize='unicode61 remove_diacritics 2')"),
        QStringLiteral("CREATE TRIGGER forum_search_insert AFTER INSERT ON forum_topics BEGIN"
                       " INSERT INTO forum_search (rowid, title, body, tags)"
                       " VALUES (new.rowid, new.title, new.body, new.tags); END"),
        QStringLiteral("CREATE TRIGGER forum_search_delete AFTER DELETE ON forum_topics BEGIN"
                       " INSERT INTO forum_search (forum_search, rowid, title, body, tags)"
                       " VALUES ('delete', old.rowid, old.title, old.body, old.tags); END"),
        QStringLiteral("CREATE TRIGGER forum_search_update"
                       " AFTER UPDATE OF title, body, tags ON forum_topics BEGIN"
                       " INSERT INTO forum_search (forum_search, rowid, title, body, tags)"
                       " VALUES ('delete', old.rowid, old.title, old.body, old.tags);"
                       " INSERT INTO forum_search (rowid, title, body, tags)"
                       " VALUES (new.rowid, new.title, new.body, new.tags); END"),
        QStringLiteral("INSERT INTO forum_search (forum_search) VALUES ('rebuild')"),
    };
}

} // namespace

// The forum's tables.
AreaSchema forumSchema()
{
    // The second step references forum_topics and puts triggers on it, so it must stay after the
    // first. Topics may already exist when it runs, which is why it ends with a rebuild: the
    // insert trigger sees only rows added after it.
    return { QStringLiteral("forum"),
        {
            { .sharedVersion = 1, .statements = categoriesAndTopics() },
            { .statements = repliesReactionsAndSearch() },
        } };
}
