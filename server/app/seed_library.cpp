// The demo account's library: small public-domain texts made into real EPUB
// and PDF files in its cloud files, each a book read from its own metadata as
// an upload would be, one of them part read. Seeded on a start where the
// account has no books yet; after that they are the account's own.
#include "app/seed.h"

#include "areas/auth/users.h"
#include "areas/books/book_metadata.h"
#include "areas/books/book_writer.h"
#include "areas/books/books.h"
#include "areas/chats/starting_chats.h"
#include "areas/files/cloud_files.h"
#include "areas/server_context.h"
#include "storage/database.h"

#include <QFile>

namespace {

// The name goes to the metadata reader and into the cloud file's record. On disk the bytes lie
// under a generated stored name instead.
struct DemoBook
{
    QString fileName;
    QByteArray bytes;
};

// The fields go by position: title, author, language code, then the paragraphs.
BookWriter::Text alice()
{
    return { QStringLiteral("Alice's Adventures in Wonderland"), QStringLiteral("Lewis Carroll"),
        QStringLiteral("en"),
        { QStringLiteral("Alice was beginning to get very tired of sitting by her sister on the "
                         "bank, and of having nothing to do: once or twice she had peeped into "
                         "the book her sister was reading, but it had no pictures or "
                         "conversations in it, \"and what is the use of a book,\" thought Alice "
                         "\"without pictures or conversations?\""),
            QStringLiteral("So she was considering in her own mind (as well as she could, for the "
                           "hot day made her feel very sleepy and stupid), whether the pleasure "
                           "of making a daisy-chain would be worth the trouble of getting up and "
                           "picking the daisies, when suddenly a White Rabbit with pink eyes ran "
                           "close by her.") } };
}

BookWriter::Text queenOfSpades()
{
    return { QStringLiteral("Пиковая дама"), QStringLiteral("Александр Пушкин"),
        QStringLiteral("ru"),
        { QStringLiteral("Однажды играли в карты у конногвардейца Нарумова. Долгая зимняя ночь "
                         "прошла незаметно; сели ужинать в пятом часу утра."),
            QStringLiteral("Те, которые остались в выигрыше, ели с большим аппетитом; прочие, в "
                           "рассеянности, сидели перед пустыми своими приборами.") } };
}

BookWriter::Text raven()
{
    // Each verse line is a list entry of its own, where the prose texts use one entry per
    // paragraph.
    return { QStringLiteral("The Raven"), QStringLiteral("Edgar Allan Poe"), QStringLiteral("en"),
        { QStringLiteral("Once upon a midnight dreary, while I pondered, weak and weary,"),
            QStringLiteral("Over many a quaint and curious volume of forgotten lore -"),
            QStringLiteral("While I nodded, nearly napping, suddenly there came a tapping,"),
            QStringLiteral("As of some one gently rapping, rapping at my chamber door."),
            QStringLiteral("\"'Tis some visitor,\" I muttered, \"tapping at my chamber door -"),
            QStringLiteral("Only this and nothing more.\"") } };
}

// The order matters: seedDemoLibrary() marks the book of the first entry as part read. All the
// files are built in memory before the first is written.
QList<DemoBook> demoBooks()
{
    return {
        { QStringLiteral("alice.epub"), BookWriter::epub(alice()) },
        { QStringLiteral("pikovaya-dama.epub"), BookWriter::epub(queenOfSpades()) },
        { QStringLiteral("the-raven.pdf"), BookWriter::pdf(raven()) },
    };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The checks run left to right, so empty bytes throw before a file is created. NewOnly makes
    // open() fail on an existing path, so no stored file is overwritten. QFile buffers writes,
    // hence the flush: it brings out a late write error and lets the reader, which gets only the
    // path, see all the bytes.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error("could not write a demo book");
}

} // namespace

void seedDemoLibrary(ServerContext &context)
{
    const std::optional<UserRecord> demo = demoAccount(context);
    // A single book of any origin is enough to skip the seeding, so a restart adds no duplicates.
    if (!demo || !context.books.libraryOf(demo->id).isEmpty())
        return;
    const CloudFiles files(context.database, context.options.dataDir);
    QString firstBook;
    for (const DemoBook &book : demoBooks()) {
        const QString storedName = files.newStoredName();
        writeFile(files.pathOf(storedName), book.bytes);
        // Read back from the stored file, not taken from the BookWriter::Text, and done first
        // because files.add() below needs the language found here.
        const std::optional<BookMetadata> metadata
            = BookFiles::read(files.pathOf(storedName), book.fileName, QStringLiteral("und"));
        if (!metadata)
            throw std::runtime_error("a demo book does not read as a book");
        // One transaction per book ties the file's record to the book's: an exception from either
        // add leaves before commit(). It opens only after the disk work, which keeps it short.
        Transaction transaction(context.database);
        const QJsonObject file
            = files.add(demo->id, book.fileName, storedName, book.bytes.size(), metadata->language);
        // Must follow files.add(), whose returned id links the book to its file.
        const QJsonObject entry
            = context.books.add(demo->id, file.value(QStringLiteral("id")).toString(), *metadata);
        transaction.commit();
        // Set in the first round only, so this stays the id of alice.epub.
        if (firstBook.isEmpty())
            firstBook = entry.value(QStringLiteral("id")).toString();
    }
    // The position is given twice, as the number 40 and in the text "progress:40"; change both
    // together. The map holds the reading settings saved with it.
    context.books.updateProgress(demo->id, firstBook,
        { 40, QStringLiteral("progress:40"),
            { { QStringLiteral("mode"), QStringLiteral("pages") },
                { QStringLiteral("theme"), QStringLiteral("system") },
                { QStringLiteral("font_family"), QStringLiteral("Comfortaa") },
                { QStringLiteral("font_size"), 18 } } });
}
