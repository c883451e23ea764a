// The books destination opened with a long library: from the moment the
// app's window is asked to load until the first frame that shows the first
// book, and the resident memory at that frame, with 2,000 books against 20
// (the reference). The grid makes only the books in sight and the search shows
// at most four rows, so both figures should stay near flat: the target is
// within 1.2 times the time and 30 MB. Every run is a process of its own, the
// two libraries in turns. Needs a display.
#include "destination_open.h"

#include <array>

namespace {

// Books as varied as a real library: authors or none, languages, progress,
// positions and offline marks.
QList<BookItem> libraryOf(int count)
{
    static const std::array<const char *, 4> languages { "en", "ru", "de", "fr" };
    QList<BookItem> library;
    library.reserve(count);
    for (int index = 0; index < count; ++index) {
        VeluntBook book;
        book.id = QStringLiteral("book-%1").arg(index);
        book.title = QStringLiteral("Library book number %1 with a longer title").arg(index);
        book.author = index % 3 == 0 ? QString() : QStringLiteral("Author %1").arg(index % 40);
        book.language = QString::fromLatin1(languages.at(std::size_t(index) % languages.size()));
        book.progressPercent = index % 101;
        book.lastPosition = QStringLiteral("progress:%1").arg(book.progressPercent);
        book.offlineAvailable = index % 2 == 0;
        library.append(BookItem::fromApi(book));
    }
    return library;
}

} // namespace

int main(int argc, char **argv)
{
    return runDestinationOpenBench(argc, argv,
        { QStringLiteral("books"), QStringLiteral("book"),
            [](VeluntState &state, int count) { state.books()->showLibrary(libraryOf(count)); },
            [](VeluntState &state) {
                return QStringLiteral("bookCard_") + state.books()->books().at(0).title;
            },
            QStringLiteral("booksGrid") });
}
