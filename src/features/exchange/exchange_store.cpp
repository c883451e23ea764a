/*
 * Keeps the cards of the exchange screen and runs publishing, reacting and saving to the cloud.
 * Each of the three passes mayStart, puts its requests into a coroutine lambda and hands that to
 * runOperation with its notices. They share one busy flag and one notice, so a second action is
 * refused while one runs. Choosing or dropping a file publishes nothing: it emits
 * publishFileChosen with a suggested title, and publishExchangeFile is a separate call.
 */
#include "features/exchange/exchange_store.h"

#include "services/errors.h"

#include <QFileInfo>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString signInToPublish = QStringLiteral("Sign in to publish files");

// The last piece of a path, split at backslashes and slashes.
QString pathLeaf(const QString &path)
{
    // lastIndexOf gives -1 for a separator that is absent. With neither present, cut is -1 and
    // mid(0) returns the whole text.
    const qsizetype cut
        = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

ExchangeStore::ExchangeStore(VeluntSession &session, FilesStore &files, QObject *parent)
    : VeluntStore(parent)
    , m_session(session)
    , m_files(files)
    , m_api(session.api())
{
    // Samples fill the list from the start, so the screen has cards before a feed arrives; signing
    // out brings them back.
    m_exchangeItems.replaceAll(ExchangeItem::samples());
}

QCoro::Task<VeluntStore::ShowContent> ExchangeStore::fetchPrimaryContent()
{
    return fetchItems<ExchangeItem>(this, m_api.exchangeFeed(),
        [this](QList<ExchangeItem> feed) { showFeed(std::move(feed)); });
}

void ExchangeStore::resetToSignedOut()
{
    m_exchangeItems.replaceAll(ExchangeItem::samples());
    notifyListeners();
}

void ExchangeStore::showFeed(QList<ExchangeItem> items)
{
    // The id is handed over as the key that identifies a card across refreshes.
    m_exchangeItems.assign(std::move(items), [](const ExchangeItem &item) { return item.id; });
    notifyListeners();
}

void ExchangeStore::setExchangeNotice(const QString &text)
{
    m_exchangeNotice = text;
    notifyListeners();
}

void ExchangeStore::setProgress(double fraction)
{
    m_exchangeProgress = fraction;
    notifyListeners();
}

Operation ExchangeStore::exchangeOperation(
    const QString &startNotice, const QString &failurePrefix) const
{
    Operation operation;
    operation.guard = OperationGuard::signedIn(m_session);
    operation.startNotice = startNotice;
    operation.failurePrefix = failurePrefix;
    operation.refusalsInWords = true;
    return operation;
}

bool ExchangeStore::mayStart(const ExchangeItem *item, const QString &signedOutNotice)
{
    // Busy and a card without an id are refused silently; only the signed-out case leaves a
    // notice. Publishing has no card yet and passes null, which skips the id test.
    if (m_exchangeBusy || (item && !item->hasId()))
        return false;
    if (!m_session.signedIn()) {
        setExchangeNotice(signedOutNotice);
        return false;
    }
    return true;
}

// An upload that succeeded stays on the service when its card fails; the
// notice says so in front of the failure.
QCoro::Task<> ExchangeStore::publishExchangeFile(
    QString description, QString path, QStringList tags, QString title)
{
    if (!mayStart(nullptr, signInToPublish))
        co_return;
    const QString language = m_session.language();
    const QString trimmedDescription = description.trimmed();
    // The title is stored here untrimmed, under the session's language. The map therefore always
    // has an entry and the upload always sends localized_names, while a blank description leaves
    // its map empty and unsent.
    const QJsonObject names { { language, title } };
    QJsonObject descriptions;
    if (!trimmedDescription.isEmpty())
        descriptions.insert(language, trimmedDescription);
    // A blank title falls back to the file name without its extension, so "/tmp/report.pdf" gives
    // "report".
    const QString cardTitle = title.trimmed().isEmpty() ? _pathTitle(path) : title.trimmed();
    bool uploaded = false;
    bool published = false;
    // The upload fills the first 72 percent of the bar: half sent shows 0.36. The steps after it
    // set 0.82 and then 1.0, so the bar only moves forward between stages.
    const auto onProgress
        = [this](double fraction) { setProgress(std::clamp(fraction, 0.0, 1.0) * 0.72); };
    // The lambda captures locals by reference. They stay alive because this coroutine awaits
    // runOperation, so its frame outlasts the steps.
    const auto steps = [&]() -> QCoro::Task<> {
        const QString assetId = co_await whileAlive(
            this, m_api.uploadExchangeFile(language, descriptions, names, onProgress, path));
        // Without an id there is nothing to publish a card for. Throwing ends the steps while
        // uploaded is still false, so the notice will not claim an upload.
        if (assetId.isEmpty())
            throw VeluntStateError(QStringLiteral("Exchange upload did not return asset id"));
        uploaded = true;
        // The field is set directly because setProgress notifies right after, which announces the
        // notice and the progress together.
        m_exchangeNotice = QStringLiteral("Publishing card");
        setProgress(0.82);
        co_await whileAlive(this,
            m_api.publishExchangeAsset(assetId, trimmedDescription, language, tags, cardTitle));
        // Set before the refresh, so a refresh that fails is not reported as a card that was not
        // published.
        published = true;
        if (m_contentRefresh)
            co_await whileAlive(this, m_contentRefresh());
        m_exchangeProgress = 1.0;
    };
    Operation publish = exchangeOperation(
        QStringLiteral("Uploading public file"), QStringLiteral("Publish failed: "));
    publish.successNotice = QStringLiteral("Published to Exchange");
    // Covers just the gap between the two requests: file uploaded, card not made. The text is put
    // in front of the notice already there, which keeps the reason readable.
    publish.onEnd = [&] {
        if (uploaded && !published)
            m_exchangeNotice.prepend(QStringLiteral("Uploaded, but the card was not published: "));
    };
    co_await runOperation(*this, exchangeStatus(), std::move(publish), steps);
}

QCoro::Task<> ExchangeStore::reactExchangeItem(ExchangeItem item, QString reaction)
{
    if (!mayStart(&item, QStringLiteral("Sign in to react")))
        co_return;
    // Only the wording depends on this; the reaction is sent as given, and one other than
    // "dislike" is worded as a like.
    const bool dislike = reaction == QLatin1String("dislike");
    const QString id = item.id;
    const auto steps = [&]() -> QCoro::Task<> {
        const ExchangeReactionCounts counts
            = co_await whileAlive(this, m_api.reactExchangeItem(id, reaction));
        // The card is looked up again by id after the await, since a refresh may have moved or
        // removed it meanwhile. If it is gone, the counts are dropped and the reaction still
        // succeeds.
        const QList<ExchangeItem> &items = m_exchangeItems.items();
        const auto found = std::find_if(items.begin(), items.end(),
            [&id](const ExchangeItem &entry) { return entry.id == id && entry.hasId(); });
        if (found != items.end())
            m_exchangeItems.replace(
                found - items.begin(), found->copyWith(counts.likes, counts.dislikes));
    };
    Operation react = exchangeOperation(
        dislike ? QStringLiteral("Sending dislike") : QStringLiteral("Sending like"),
        QStringLiteral("Reaction failed: "));
    react.successNotice = dislike ? QStringLiteral("Dislike saved") : QStringLiteral("Like saved");
    // A reaction leaves the progress as it is.
    co_await runOperation(
        *this, { &m_exchangeBusy, &m_exchangeNotice, nullptr }, std::move(react), steps);
}

QCoro::Task<> ExchangeStore::saveExchangeItemToCloud(ExchangeItem item)
{
    if (!mayStart(&item, QStringLiteral("Sign in to save files")))
        co_return;
    const QString id = item.id;
    const auto steps = [&]() -> QCoro::Task<> {
        const VeluntFileAsset asset = co_await whileAlive(this, m_api.saveExchangeItemToCloud(id));
        // The new file is shown before the refresh, so it does not depend on the refresh being set
        // or succeeding.
        m_files.showNewFile(DemoFile::fromApi(asset));
        if (m_contentRefresh)
            co_await whileAlive(this, m_contentRefresh());
        m_exchangeProgress = 1.0;
    };
    Operation save = exchangeOperation(
        QStringLiteral("Saving to your cloud"), QStringLiteral("Save failed: "));
    save.successNotice = QStringLiteral("Saved to Files");
    co_await runOperation(*this, exchangeStatus(), std::move(save), steps);
}

QCoro::Task<> ExchangeStore::chooseFileToPublish()
{
    FileDialogs *dialogs = m_session.platform().dialogs.get();
    std::optional<QString> path;
    // On a platform without dialogs path stays unset and ends in the same notice as a cancelled
    // choice.
    if (dialogs)
        path = co_await whileAlive(this, dialogs->openFile(m_session.t(QStringLiteral("publish"))));
    if (!path || path->trimmed().isEmpty()) {
        setExchangeNotice(QStringLiteral("No file selected"));
        co_return;
    }
    Q_EMIT publishFileChosen(*path, defaultPublishTitle(*path));
}

void ExchangeStore::offerDroppedFiles(const QList<QUrl> &urls)
{
    // Takes the first URL that is a regular file on disk and ignores the rest; folders and remote
    // links are passed over. When mayStart refuses, the loop still ends, so a later file is not
    // tried.
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isFile())
            continue;
        if (mayStart(nullptr, signInToPublish))
            Q_EMIT publishFileChosen(url.toLocalFile(), defaultPublishTitle(url.toLocalFile()));
        return;
    }
}

bool ExchangeStore::hasLocalFile(const QList<QUrl> &urls)
{
    // Looks at the kind of URL alone, not at the disk, so a dragged folder counts here although
    // offerDroppedFiles skips it.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); });
}

QString ExchangeStore::defaultPublishTitle(const QString &path)
{
    const QString leaf = pathLeaf(path);
    const qsizetype dot = leaf.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "report.final.pdf" gives "report.final". A dot at position 0
    // is not cut, so ".env" keeps its name instead of becoming empty.
    return dot > 0 ? leaf.left(dot) : leaf;
}

QString ExchangeStore::_pathTitle(const QString &path)
{
    return defaultPublishTitle(path).trimmed();
}

QStringList ExchangeStore::parseTags(const QString &text)
{
    QStringList tags;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        // Blank pieces do not use up the limit of 8: "a, ,b" gives "a" and "b". Tags after the
        // eighth are dropped without notice, and repeated ones are kept.
        if (!tag.isEmpty() && tags.size() < 8)
            tags.append(tag);
    }
    return tags;
}
