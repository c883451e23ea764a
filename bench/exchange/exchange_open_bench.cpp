// The exchange destination opened with a long feed: from the moment the app's
// window is asked to load until the first frame that shows the feed's first
// card, and the resident memory at that frame, with 2,000 cards against 20
// (the reference). The views make only the cards in sight, so both figures
// should stay near flat. Every run is a process of its own, the two feeds in
// turns, so each memory figure is a whole process's. Needs a display.
#include "destination_open.h"

#include <array>

namespace {

// Cards as varied as a real feed: every kind, descriptions, tags, counts.
QList<ExchangeItem> feedOf(int count)
{
    static const std::array<const char *, 5> kinds { "book", "music", "photo", "video", "archive" };
    QList<ExchangeItem> feed;
    feed.reserve(count);
    for (int index = 0; index < count; ++index) {
        VeluntExchangePost post;
        post.id = QStringLiteral("card-%1").arg(index);
        post.title = QStringLiteral("Shared file number %1 with a longer title").arg(index);
        post.description = QStringLiteral("What this file holds, said in a sentence or two so "
                                          "that the card has two lines of it.");
        post.fileType = QString::fromLatin1(kinds.at(std::size_t(index) % kinds.size()));
        post.views = index * 7;
        post.likes = index % 50;
        post.dislikes = index % 3;
        post.tags = { QStringLiteral("tag%1").arg(index % 10), QStringLiteral("shared") };
        feed.append(ExchangeItem::fromApi(post));
    }
    return feed;
}

} // namespace

int main(int argc, char **argv)
{
    return runDestinationOpenBench(argc, argv,
        { QStringLiteral("exchange"), QStringLiteral("card"),
            [](VeluntState &state, int count) { state.exchange()->showFeed(feedOf(count)); },
            [](VeluntState &state) {
                return QStringLiteral("exchangeCard_")
                    + state.exchange()->exchangeItems().at(0).title;
            },
            QStringLiteral("exchangeGrid") });
}
