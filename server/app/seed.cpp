// Seed policy.
//
// - Forum categories: a fixed set is inserted at every start when missing; an
//   existing category is left as it is, so nothing a later change made is undone.
// - Demo account (only with --seed-demo): created on the first start with the
//   given e-mail, username "demo" and first name "Demo". Its password is set to the
//   given one at every start, because the run script makes a fresh one each run
//   and prints it; the rest of the account, and its sessions, stay as they are.
//   At every start it joins the chats every account starts with (see
//   areas/chats/starting_chats.h).
// - When the demo account joins the community chat for the first time, the
//   service ("velunt" as sender) posts a welcome message there, so the demo
//   account starts with one unread message and notification.
// - Demo exchange cards (only with --seed-demo): three small real files the
//   demo account publishes, a PDF of public-domain fables, a PNG and a WAV,
//   made on the first start on which the demo account has no exchange uploads;
//   after that they are the account's own like any other.
// - Demo forum (only with --seed-demo): on a start where the demo account has
//   no forum topic yet, it gets a few topics in the help, books and exchange
//   categories with replies and reactions, the welcome topic pinned, so the
//   forum of a local run has something to read, search and answer.
// - Demo library (only with --seed-demo): three small public-domain books, two
//   EPUBs and a PDF, in the demo account's cloud files and library, the first
//   40% read, on a start where the account has no books (seed_library.cpp).
// - Staff accounts (only with --seed-demo): one of each administrator level
//   beside the demo account, with fresh passwords (seed_staff.cpp).
// - Nothing else is seeded: no other cloud files.

#include "app/seed.h"

#include "app/demo_files.h"

#include "areas/auth/users.h"
#include "areas/chats/chat_delivery.h"
#include "areas/chats/chats.h"
#include "areas/chats/starting_chats.h"
#include "areas/exchange/exchange.h"
#include "areas/exchange/file_kind.h"
#include "areas/forum/forum.h"
#include "areas/server_context.h"
#include "engine/http_util.h"
#include "engine/secrets.h"
#include "storage/database.h"

#include <QFile>
#include <QJsonObject>

namespace {

const QString serviceSenderId = QStringLiteral("velunt");
const QString welcomeText
    = QStringLiteral("Welcome to Velunt Community! Every Velunt account is a member of this chat.");

struct SeedCategory
{
    const char *id;
    const char *titleEn;
    const char *titleRu;
};

// clang-format off
const SeedCategory forumCategories[] = {
    {"general", "General", "Общее"},
    {"help", "Help", "Помощь"},
    {"books", "Books", "Книги"},
    {"exchange", "Exchange", "Обмен"},
};
// clang-format on

struct SeedTopic
{
    const char *category;
    const char *language;
    const char *title;
    const char *body;
    QStringList tags;
    QStringList replies;
    bool pinned;
    const char *reaction; // the demo account's own, or none
};

// clang-format off
const SeedTopic demoTopics[] = {
    {"help", "en", "Welcome to the Velunt forum",
     "Ask questions, share finds from the exchange and tell us what to build next. Be kind: "
     "reports reach the moderators.",
     {QStringLiteral("welcome"), QStringLiteral("rules")},
     {QStringLiteral("Hello everyone!"), QStringLiteral("Всем привет!")}, true, "useful"},
    {"help", "en", "How do I share a file from my cloud?",
     "I uploaded a PDF to Files. Can I publish it on the exchange so others can download it?",
     {QStringLiteral("cloud"), QStringLiteral("exchange")},
     {QStringLiteral("Open Exchange, press Publish and pick the file; it stays private until the "
                     "card is published."),
      QStringLiteral("Books work the same way, and the reader keeps your place.")}, false, nullptr},
    {"books", "en", "Public-domain classics worth reading offline",
     "Share your favourites from Project Gutenberg. I start: Jane Austen, Pride and Prejudice.",
     {QStringLiteral("books"), QStringLiteral("classics")},
     {QStringLiteral("Moby-Dick, in small doses."),
      QStringLiteral("Чехов, рассказы: идеально для телефона.")}, false, "useful"},
    {"books", "ru", "Читалка: какой размер шрифта вы используете?",
     "Мне удобно 18 на телефоне и 16 на ноутбуке.", {QStringLiteral("чтение")},
     {QStringLiteral("20 и тёмная тема вечером.")}, false, nullptr},
    {"exchange", "en", "Free sound effects pack: feedback welcome",
     "Short CC0 sounds for games and videos: clicks, chimes, rain.",
     {QStringLiteral("sound"), QStringLiteral("cc0")}, {}, false, "thanks"},
    {"exchange", "en", "Request: scanned maps of old Moscow",
     "Looking for public-domain city maps from before 1920, any scan quality.",
     {QStringLiteral("maps"), QStringLiteral("history")}, {}, false, nullptr},
};
// clang-format on

QJsonObject titleOf(const SeedCategory &category)
{
    return { { QStringLiteral("en"), QString::fromUtf8(category.titleEn) },
        { QStringLiteral("ru"), QString::fromUtf8(category.titleRu) } };
}

} // namespace

void seedForumCategories(const Forum &forum)
{
    int position = 0;
    for (const SeedCategory &category : forumCategories)
        forum.addCategoryIfMissing(QString::fromLatin1(category.id), titleOf(category), position++);
}

bool seedDemoAccount(Users &users, const QString &email, const QString &password, QString *error)
{
    const QString address = normalizeEmail(email);
    if (!isPlausibleEmail(address)) {
        *error = QStringLiteral("--demo-email is not an e-mail address");
        return false;
    }
    if (!isAcceptablePassword(password)) {
        *error = QStringLiteral("the demo password must have %1 to %2 characters")
                     .arg(minPasswordLength)
                     .arg(maxPasswordLength);
        return false;
    }
    const QString hash = Secrets::hashPassword(password);
    if (const std::optional<UserRecord> existing = users.findByEmail(address)) {
        users.setPasswordHash(existing->id, hash);
        return true;
    }
    const QString userId = users.create(address, hash, QStringLiteral("ru"));
    users.updateProfile(
        userId, { std::nullopt, QStringLiteral("Demo"), std::nullopt, std::nullopt });
    try {
        users.setUsername(userId, QStringLiteral("demo"));
    } catch (const ApiError &) {
        // Another account already took the name; the demo account then picks its
        // own in profile setup like any new account.
    }
    return true;
}

void seedDemoChats(ServerContext &context)
{
    const std::optional<UserRecord> demo = demoAccount(context);
    if (!demo)
        return;
    Transaction transaction(context.database);
    const bool firstJoin = joinStartingChats(context, demo->id);
    transaction.commit();
    if (!firstJoin)
        return;
    MessageDraft welcome;
    welcome.plainText = welcomeText;
    welcome.blocks = { QJsonObject { { QStringLiteral("type"), QStringLiteral("paragraph") },
        { QStringLiteral("text"), welcomeText } } };
    deliverMessages(context, { { communityChat(context.chats), serviceSenderId, welcome } });
}

void seedDemoForum(ServerContext &context)
{
    const std::optional<UserRecord> demo = demoAccount(context);
    if (!demo
        || context.database.first(
            QStringLiteral("SELECT 1 FROM forum_topics WHERE author_id = ?"), { demo->id }))
        return;
    const Forum &forum = context.forum;
    for (const SeedTopic &seed : demoTopics) {
        ForumTopicDraft draft { QString::fromUtf8(seed.title), QString::fromUtf8(seed.body),
            QString::fromLatin1(seed.category), QString::fromLatin1(seed.language), seed.tags };
        const QString id
            = forum.createTopic(demo->id, draft).value(QStringLiteral("id")).toString();
        forum.moderate(id, { QStringLiteral("ready"), std::nullopt, seed.pinned });
        for (const QString &reply : seed.replies)
            forum.addPost(demo->id, id, reply, QString::fromLatin1(seed.language), std::nullopt);
        if (seed.reaction)
            forum.react(
                demo->id, { QStringLiteral("topic"), id }, QString::fromLatin1(seed.reaction));
    }
}

namespace {

struct DemoCard
{
    QString fileName;
    QByteArray bytes;
    ExchangeDraft draft;
};

// Aesop's fables in George Fyler Townsend's translation (1867).
QByteArray fablesPdf()
{
    return DemoFiles::pdf(QStringLiteral("Three Fables of Aesop"),
        { QStringLiteral(
              "THE FOX AND THE GRAPES. A famished Fox saw some clusters of ripe black grapes "
              "hanging from a trellised vine. She resorted to all her tricks to get at them, but "
              "wearied herself in vain, for she could not reach them. At last she turned away, "
              "hiding her disappointment and saying: \"The Grapes are sour, and not ripe as I "
              "thought.\""),
            QStringLiteral(
                "THE HARE AND THE TORTOISE. A Hare one day ridiculed the short feet and slow pace "
                "of the Tortoise, who replied, laughing: \"Though you be swift as the wind, I "
                "will beat you in a race.\" The Hare, believing her assertion to be simply "
                "impossible, assented to the proposal; and they agreed that the Fox should choose "
                "the course and fix the goal. On the day appointed for the race the two started "
                "together. The Tortoise never for a moment stopped, but went on with a slow but "
                "steady pace straight to the end of the course. The Hare, lying down by the "
                "wayside, fell fast asleep. At last waking up, and moving as fast as he could, he "
                "saw the Tortoise had reached the goal, and was comfortably dozing after her "
                "fatigue. Slow but steady wins the race."),
            QStringLiteral(
                "THE NORTH WIND AND THE SUN. The North Wind and the Sun disputed as to which was "
                "the most powerful, and agreed that he should be declared the victor who could "
                "first strip a wayfaring man of his clothes. The North Wind first tried his power "
                "and blew with all his might, but the keener his blasts, the closer the Traveler "
                "wrapped his cloak around him, until at last, resigning all hope of victory, the "
                "Wind called upon the Sun to see what he could do. The Sun suddenly shone out "
                "with all his warmth. The Traveler no sooner felt his genial rays than he took "
                "off one garment after another, and at last, fairly overcome with heat, undressed "
                "and bathed in a stream that lay in his path. Persuasion is better than Force."),
            QStringLiteral("Translated by George Fyler Townsend, 1867. In the public domain.") });
}

QList<DemoCard> demoCards()
{
    const auto draft = [](const char *title, const char *description, QStringList tags) {
        return ExchangeDraft { QString(), QString::fromUtf8(title), QString::fromUtf8(description),
            QStringLiteral("en"), std::move(tags) };
    };
    return {
        { QStringLiteral("Three Fables of Aesop.pdf"), fablesPdf(),
            draft("Three Fables of Aesop",
                "The Fox and the Grapes, the Hare and the Tortoise, the North Wind and the Sun.",
                { QStringLiteral("books"), QStringLiteral("public domain") }) },
        { QStringLiteral("Dawn gradient.png"), DemoFiles::png(640, 400),
            draft("Dawn gradient", "A soft wallpaper in the colours of the morning sky.",
                { QStringLiteral("wallpaper"), QStringLiteral("ui") }) },
        { QStringLiteral("Soft chime.wav"), DemoFiles::wav(2.4),
            draft("Soft chime", "Three rising notes for a gentle notification.",
                { QStringLiteral("sound"), QStringLiteral("notification") }) },
    };
}

} // namespace

void seedDemoExchange(ServerContext &context)
{
    const std::optional<UserRecord> demo = demoAccount(context);
    const Exchange &exchange = context.exchange;
    if (!demo || exchange.usedBytes(demo->id) > 0)
        return;
    for (DemoCard &card : demoCards()) {
        const QString storedName = exchange.newStoredName();
        QFile file(exchange.pathOf(storedName));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || file.write(card.bytes) != card.bytes.size() || !file.flush())
            throw std::runtime_error("could not write a demo exchange file");
        file.close();
        const QJsonObject asset = exchange.addAsset({ demo->id, card.fileName, storedName,
            FileKind::of(card.fileName, card.bytes.left(FileKind::sniffBytes)),
            QStringLiteral("en"), card.bytes.size(), {}, {} });
        card.draft.assetId = asset.value(QStringLiteral("asset_id")).toString();
        exchange.publish(demo->id, card.draft);
    }
}
