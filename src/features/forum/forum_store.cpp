/*
 * Fetches forum categories and topics over the API into two list models, and carries out what a
 * user does with a topic. Refreshing, creating and replying go through runOperation() with the
 * busy flag and notice from forumStatus(); reporting, following and reacting hand it the notice
 * alone. The lists can change between a request and its answer, so a follow or a reaction looks
 * its topic up again by id.
 */
#include "features/forum/forum_store.h"

namespace {

QString topicKey(const ForumTopicItem &topic)
{
    return topic.id;
}

} // namespace

ForumStore::ForumStore(VeluntSession &session, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_api(session.api())
{ }

// Nothing in the store changes here: both answers are copied into the returned closure, and the
// lists change when the caller runs it. If either request throws, there is no closure.
QCoro::Task<VeluntStore::ShowContent> ForumStore::fetchPrimaryContent()
{
    const QList<ForumCategoryItem> categories
        = itemsFromApi<ForumCategoryItem>(co_await whileAlive(this, m_api.forumCategories()));
    const QList<ForumTopicItem> topics
        = itemsFromApi<ForumTopicItem>(co_await whileAlive(this, m_api.forumTopics()));
    co_return [this, categories, topics] { showForum(categories, topics); };
}

void ForumStore::resetToSignedOut()
{
    m_forumCategories.replaceAll({});
    m_forumTopics.replaceAll({});
    notifyListeners();
}

void ForumStore::showForum(QList<ForumCategoryItem> categories, QList<ForumTopicItem> topics)
{
    m_forumCategories.assign(
        std::move(categories), [](const ForumCategoryItem &category) { return category.id; });
    m_forumTopics.assign(std::move(topics), topicKey);
    notifyListeners();
}

QCoro::Task<> ForumStore::refreshForum(QString query, bool silent)
{
    Operation refresh;
    // Must run even while busy: createForumPost() calls this from inside its own operation, which
    // reports through the same flag.
    refresh.skipWhileBusy = false;
    refresh.silent = silent;
    refresh.successNotice = QString();
    refresh.failurePrefix = QStringLiteral("Forum unavailable: ");
    const QString trimmed = query.trimmed();
    // Captures by reference work because the closure and the locals live in this coroutine's
    // frame, which stays until runOperation() has been awaited.
    const auto steps = [&]() -> QCoro::Task<> {
        const QList<VeluntForumCategory> categories
            = co_await whileAlive(this, m_api.forumCategories());
        // The category is read once the categories are in: a choice made
        // meanwhile is the one this refresh shows.
        const QString category
            = m_forumCategory == QLatin1String("all") ? QString() : m_forumCategory;
        const QList<VeluntForumTopic> topics
            = co_await whileAlive(this, m_api.forumTopics(category, trimmed));
        showForum(
            itemsFromApi<ForumCategoryItem>(categories), itemsFromApi<ForumTopicItem>(topics));
    };
    co_await runOperation(*this, forumStatus(), std::move(refresh), steps);
}

QCoro::Task<> ForumStore::selectForumCategory(QString id)
{
    m_forumCategory = id;
    co_await refreshForum();
}

void ForumStore::setForumNotice()
{
    m_forumNotice = QStringLiteral("Sign in to create forum topics");
    notifyListeners();
}

// The arguments are taken by value because startCreateTopic() returns without waiting: the
// coroutine's copies outlive the caller's strings.
QCoro::Task<> ForumStore::createForumTopic(
    QString body, QString category, QStringList tags, QString title)
{
    // Busy is tested before sign-in, so a second press leaves the running operation's notice
    // untouched.
    if (m_forumBusy)
        co_return;
    if (!m_session.signedIn()) {
        setForumNotice();
        co_return;
    }
    const QString section = category == QLatin1String("all") ? QStringLiteral("general") : category;
    const auto steps = [&]() -> QCoro::Task<> {
        const VeluntForumTopic created = co_await whileAlive(
            this, m_api.createForumTopic(body, section, m_session.language(), tags, title));
        // A refresh that finished meanwhile may list it already: it is shown once.
        m_forumTopics.removeIf([&](const ForumTopicItem &topic) { return topic.id == created.id; });
        m_forumTopics.insert(0, ForumTopicItem::fromApi(created));
        // The wording depends on the answer, so it is chosen here and the operation below carries
        // no successNotice. A topic held for review is listed all the same.
        m_forumNotice = created.moderationStatus == QLatin1String("review")
            ? QStringLiteral("Topic sent to moderation")
            : QStringLiteral("Topic published");
    };
    Operation create;
    create.guard = OperationGuard::signedIn(m_session);
    create.startNotice = QStringLiteral("Creating forum topic");
    create.failurePrefix = QStringLiteral("Topic failed: ");
    create.refusalsInWords = true;
    co_await runOperation(*this, forumStatus(), std::move(create), steps);
}

QCoro::Task<> ForumStore::createForumPost(ForumTopicItem topic, QString body)
{
    if (m_forumBusy)
        co_return;
    if (!m_session.signedIn()) {
        m_forumNotice = QStringLiteral("Sign in to answer forum topics");
        notifyListeners();
        co_return;
    }
    const auto steps = [&]() -> QCoro::Task<> {
        co_await whileAlive(this, m_api.createForumPost(body, m_session.language(), topic.id));
        // Reloads the chosen category without a search text. It is awaited inside the steps, so
        // the reply's operation ends after the refresh.
        co_await refreshForum(QString(), true);
    };
    Operation reply;
    reply.guard = OperationGuard::signedIn(m_session);
    reply.startNotice = QStringLiteral("Sending forum reply");
    reply.successNotice = QStringLiteral("Reply published");
    reply.failurePrefix = QStringLiteral("Reply failed: ");
    reply.refusalsInWords = true;
    co_await runOperation(*this, forumStatus(), std::move(reply), steps);
}

QCoro::Task<> ForumStore::reportForumTopic(ForumTopicItem topic)
{
    const auto steps
        = [&]() -> QCoro::Task<> { co_await whileAlive(this, m_api.reportForum(topic.id)); };
    Operation report;
    report.guard = OperationGuard::signedIn(m_session);
    report.silent = true;
    report.successNotice = QStringLiteral("Report sent to moderation");
    report.failurePrefix = QStringLiteral("Report failed: ");
    // No busy flag: a report goes out whatever else runs.
    co_await runOperation(*this, { nullptr, &m_forumNotice, nullptr }, std::move(report), steps);
}

// The notices are references although this is a coroutine, so callers must await the task in the
// same expression that creates the strings: a task kept for later would read destroyed
// temporaries. The steps are copied into the frame.
QCoro::Task<> ForumStore::runTopicAction(const QString &signInNotice, const QString &successNotice,
    const QString &failurePrefix, std::function<QCoro::Task<>()> steps)
{
    if (m_forumBusy)
        co_return;
    if (!m_session.signedIn()) {
        m_forumNotice = signInNotice;
        notifyListeners();
        co_return;
    }
    Operation action;
    action.silent = true;
    action.successNotice = successNotice;
    action.failurePrefix = failurePrefix;
    co_await runOperation(*this, { nullptr, &m_forumNotice, nullptr }, std::move(action), steps);
}

void ForumStore::updateTopic(
    const QString &id, const std::function<ForumTopicItem(const ForumTopicItem &)> &changed)
{
    // The row is searched after the answer because it may have moved: a topic at row 2 stands at
    // row 3 once a new one is inserted at 0. An id no longer listed changes nothing.
    for (qsizetype row = 0; row < m_forumTopics.size(); ++row) {
        if (m_forumTopics.at(row).id == id) {
            m_forumTopics.replace(row, changed(m_forumTopics.at(row)));
            return;
        }
    }
}

QCoro::Task<> ForumStore::subscribeForumTopic(ForumTopicItem topic)
{
    const auto steps = [this, topic]() -> QCoro::Task<> {
        const qint64 followers = co_await whileAlive(this, m_api.setForumSubscription(topic.id));
        // The listed record is the base, not the caller's copy, which may be older than a refresh
        // that ran meanwhile.
        updateTopic(topic.id, [followers](const ForumTopicItem &listed) {
            return listed.copyWith(std::nullopt, followers);
        });
    };
    co_await runTopicAction(QStringLiteral("Sign in to follow forum topics"),
        QStringLiteral("Topic followed"), QStringLiteral("Follow failed: "), steps);
}

QCoro::Task<> ForumStore::reactForumTopic(ForumTopicItem topic)
{
    const auto steps = [this, topic]() -> QCoro::Task<> {
        const ForumReactionCounts counts = co_await whileAlive(this, m_api.reactForum(topic.id));
        updateTopic(topic.id, [&counts](const ForumTopicItem &listed) {
            return listed.copyWith(counts, std::nullopt);
        });
    };
    co_await runTopicAction(QStringLiteral("Sign in to react on forum"),
        QStringLiteral("Forum reaction saved"), QStringLiteral("Reaction failed: "), steps);
}

QCoro::Task<QList<ForumPostItem>> ForumStore::loadForumPosts(ForumTopicItem topic)
{
    // Bypasses runOperation(), so loading replies touches neither the busy flag nor the notice.
    co_return itemsFromApi<ForumPostItem>(co_await whileAlive(this, m_api.forumPosts(topic.id)));
}

void ForumStore::startReply(const ForumTopicItem &topic, const QString &body)
{
    createForumPost(topic, body);
}

QStringList ForumStore::topicTags(const QString &text)
{
    QStringList tags;
    // "qt, , c++," splits into "qt", " ", " c++" and "", and gives "qt" and "c++". Duplicates are
    // kept.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
        // Counts the kept tags, not the pieces, so blanks do not use up the limit: nine filled
        // pieces give the first eight.
        if (tags.size() == maxTopicTags)
            break;
    }
    return tags;
}
