/*
 * Turns a language code and a text key into interface text, from a constant array of rows compiled
 * into the program. The first lookup decodes the array into two hash maps, one per language, which
 * then stay unchanged. veluntTranslate asks the requested language's map first, then English, then
 * Russian, and returns the key itself when none has it. veluntTranslationKeys walks the array
 * instead, so it keeps the row order and needs no maps. A new text takes one row; a new language
 * takes a column, a map, an insert and a branch in tableFor.
 */
#include "core/localization.h"

#include <QHash>

#include <iterator>

namespace {

// Rows are filled by position: key, English, Russian. Swapping two columns still compiles and
// shows the wrong language. A row that stops after the English text leaves ru null, which decodes
// to an empty string; the Russian map then holds an empty entry that counts as found, so no
// fallback to English happens.
struct TranslationRow
{
    // Compared exactly, including case: "forumTags" and "forumtags" are different keys. It is also
    // what the screen shows if a caller asks for a key that has no row.
    const char *key;
    // May hold placeholders such as %1. They are stored and returned as they stand, so each
    // language can put them where its grammar needs them: "%1 replies" against "Ответов: %1".
    const char *en;
    const char *ru;
};

// Texts are UTF-8; both languages share every row, so they always hold the same
// keys in the same order.
constexpr TranslationRow translationRows[] = {
    { "welcome", "Welcome", "Добро пожаловать" },
    { "language", "Language", "Язык" },
    { "colors", "Colors", "Цвета" },
    { "input", "Input", "Ввод" },
    { "customize", "Builder", "Конструктор" },
    { "skip", "Skip", "Пропустить" },
    { "continue", "Continue", "Дальше" },
    { "start", "Start", "Начать" },
    { "books", "Books", "Книги" },
    { "exchange", "Exchange", "Обмен" },
    { "forum", "Forum", "Форум" },
    { "cloud", "Files", "Файлы" },
    { "chats", "Chats", "Чаты" },
    { "profile", "Profile", "Профиль" },
    { "privacy", "Privacy", "Приватность" },
    { "privacySubtitle", "Activity and incoming messages", "Активность и входящие сообщения" },
    { "lastSeenVisibility", "Who sees activity", "Кто видит активность" },
    { "whoCanMessage", "Who can message", "Кто может писать" },
    { "privacyEveryone", "Everyone", "Все" },
    { "privacyNobody", "Nobody", "Никто" },
    { "privacyAllowlist", "Selected only", "Только выбранные" },
    { "privacyDenylist", "Everyone except selected", "Все, кроме выбранных" },
    { "privacyMutualChats", "People from shared chats", "Люди из общих чатов" },
    { "lastSeenAllowList", "Activity visible to", "Активность видят" },
    { "lastSeenDenyList", "Activity hidden from", "Активность скрыта от" },
    { "messageAllowList", "Can message", "Писать могут" },
    { "messageDenyList", "Cannot message", "Писать не могут" },
    { "addUser", "Add @username", "Добавить @username" },
    { "allowServiceMessages", "Service messages", "Сервисные сообщения" },
    { "allowServiceMessagesHint", "Admins and support can contact you about important issues",
        "Админы и поддержка смогут связаться по важным вопросам" },
    { "security", "Security", "Безопасность" },
    { "permissions", "Permissions", "Разрешения" },
    { "prefix", "Prefix", "Префикс" },
    { "reply", "Reply", "Ответить" },
    { "exchangeTitle", "Title", "Название" },
    { "exchangeDescription", "Description", "Описание" },
    { "exchangeTags", "Tags, comma separated", "Теги через запятую" },
    { "exchangeLike", "Like", "Нравится" },
    { "exchangeDislike", "Dislike", "Не нравится" },
    { "exchangeSave", "Save to Files", "Сохранить в Файлы" },
    { "exchangeWorking", "Exchange is working", "Обмен работает" },
    { "exchangeDrop", "Drop a file to publish it on the Exchange",
        "Отпустите файл, чтобы опубликовать его в Обмене" },
    { "exchangeDislikes", "%1 dislikes", "Не нравится: %1" },
    { "exchangeCardName", "%1, %2 views, %3 likes", "%1, просмотров: %2, нравится: %3" },
    { "forumRefresh", "Refresh forum", "Обновить форум" },
    { "forumCreateTopic", "Create topic", "Создать тему" },
    { "forumSearch", "Search forum", "Поиск по форуму" },
    { "forumSyncing", "Forum is syncing", "Форум синхронизируется" },
    { "forumEmpty", "No forum topics yet", "На форуме пока нет тем" },
    { "forumTopicTitle", "Topic title", "Заголовок темы" },
    { "forumBody", "Body", "Текст" },
    { "forumSection", "Section", "Раздел" },
    { "forumTags", "Tags, comma separated", "Теги через запятую" },
    { "forumUseful", "Useful", "Полезно" },
    { "forumFollow", "Follow", "Следить" },
    { "forumReport", "Report", "Пожаловаться" },
    { "forumWriteReply", "Write a reply", "Напишите ответ" },
    { "forumNoReplies", "No replies yet", "Пока нет ответов" },
    { "forumReplyCount", "%1 replies", "Ответов: %1" },
    { "forumReactionCount", "%1 reactions", "Реакций: %1" },
    { "forward", "Forward", "Переслать" },
    { "forwarded", "Forwarded", "Переслано" },
    { "wordMode", "Word mode", "Word-режим" },
    { "classicMode", "Classic", "Классика" },
    { "emptyChatPreview", "No messages yet", "Пока нет сообщений" },
    { "noChatsYet", "No chats yet", "Пока нет чатов" },
    { "noChatsHint", "Create the first chat and check how Velunt keeps messages on the server.",
        "Создай первый чат и проверь, как Velunt держит сообщения на сервере." },
    { "createChat", "Create chat", "Создать чат" },
    { "syncingChats", "Syncing chats", "Синхронизирую чаты" },
    { "call", "Call", "Звонок" },
    { "audioCall", "Audio call", "Аудиозвонок" },
    { "videoCall", "Video call", "Видеозвонок" },
    { "audioCallStarted", "Audio call started", "Аудиозвонок начат" },
    { "videoCallStarted", "Video call started", "Видеозвонок начат" },
    { "incomingCall", "Incoming call", "Входящий звонок" },
    { "callActive", "active", "идёт" },
    { "callRinging", "ringing", "зовёт" },
    { "callConnecting", "connecting", "соединяется" },
    { "callNoConnection", "no connection", "нет связи" },
    { "callJoined", "You joined", "Вы в звонке" },
    { "callEnded", "Call ended", "Звонок завершён" },
    { "callUnavailable", "Calls are unavailable", "Звонки пока недоступны" },
    { "callNeedsServerChat", "Calls need a signed-in server chat",
        "Звонки работают в серверных чатах после входа" },
    { "callSignalReceived", "Connection data received", "Получены данные соединения" },
    { "callMediaLive", "Call media", "Медиа звонка" },
    { "localPreview", "You", "Вы" },
    { "remoteVideo", "Remote", "Собеседник" },
    { "remoteConnecting", "Connecting…", "Соединение…" },
    { "remoteConnectionFailed", "Could not connect", "Не удалось соединиться" },
    { "join", "Join", "Войти" },
    { "mute", "Mute", "Выключить микрофон" },
    { "unmute", "Unmute", "Включить микрофон" },
    { "enableVideo", "Enable video", "Включить видео" },
    { "disableVideo", "Disable video", "Выключить видео" },
    { "shareScreen", "Share screen", "Демонстрация экрана" },
    { "stopScreen", "Stop sharing", "Остановить демонстрацию" },
    { "leave", "Leave", "Выйти" },
    { "upload", "Upload", "Загрузить" },
    { "publish", "Publish", "Опубликовать" },
    { "support", "Support", "Поддержка" },
    { "admin", "Admin", "Админка" },
    { "adminRuntime", "Server", "Сервер" },
    { "adminConsole", "Console and control", "Консоль и управление" },
    { "billing", "Subscription", "Подписка" },
    { "wallpapers", "Wallpapers", "Обои" },
    { "fromGallery", "From gallery", "Из галереи" },
    { "removeWallpaper", "Remove file", "Убрать файл" },
    { "bookSearch", "Book search", "Поиск книг" },
    { "searchVelunt", "In Velunt", "В Velunt" },
    { "searchInternet", "Internet", "В интернете" },
    { "searchHint", "Title, author or tag", "Название, автор или тег" },
    { "syncingLibrary", "Syncing library", "Синхронизация библиотеки" },
    { "saveProgress", "Save progress", "Сохранить прогресс" },
    { "offlineEnabled", "Offline enabled", "Доступна офлайн" },
    { "markOffline", "Mark offline", "Сохранить для офлайна" },
    { "removeBook", "Remove", "Удалить" },
    { "removeBookQuestion", "Remove %1?", "Удалить «%1»?" },
    { "removeBookExplained", "The file stays in Files; only the library entry is removed.",
        "Файл останется в «Файлах»; удаляется только запись в библиотеке." },
    { "cancel", "Cancel", "Отмена" },
    { "readerPages", "Pages", "Страницы" },
    { "readerScroll", "Scroll", "Прокрутка" },
    { "readerNight", "Night", "Ночь" },
    { "terms", "Terms of Use", "Условия использования" },
    { "privacyPolicy", "Privacy Policy", "Политика конфиденциальности" },
    { "agreeTerms", "I accept the Velunt Terms of Use", "Я принимаю условия использования Velunt" },
    { "agreePrivacy", "I accept the Privacy Policy and personal data processing",
        "Я принимаю политику конфиденциальности и обработку персональных данных" },
    { "legalRequired", "A public service needs accepted terms and privacy policy",
        "Для публичного сервиса нужно принять условия и политику" },
    { "publicLaunch", "Public launch", "Публичный запуск" },
    { "quorixStorage", "Quorix: storage", "Quorix: диски" },
    { "storageAutodiscover", "Drive autodiscover", "Автопоиск дисков" },
    { "storageAutodiscoverHint", "Quorix can pick free disks and create Velunt folders on them.",
        "Quorix сможет подбирать свободные диски и создавать на них папки Velunt." },
    { "minFreeSpace", "Minimum free space", "Минимум свободного места" },
    { "refresh", "Refresh", "Обновить" },
    { "workerOps", "Worker queue", "Очередь задач" },
    { "outboxOps", "Realtime delivery", "Доставка realtime" },
    { "outboxPending", "Ready", "Готовы" },
    { "outboxDelayed", "Waiting", "Ждут" },
    { "outboxLocked", "Locked", "Захвачены" },
    { "outboxFailed", "Failed", "Сорвались" },
    { "retryFailedEvents", "Retry failed", "Вернуть ошибки" },
    { "wakePendingEvents", "Wake waiting", "Разбудить ожидание" },
    { "releaseOutboxLocks", "Release locks", "Снять захваты" },
    { "recentEvents", "Recent events", "Последние события" },
    { "workerPending", "Pending", "Ожидают" },
    { "workerRunning", "Running", "В работе" },
    { "workerFailed", "Failed", "Ошибки" },
    { "retryFailed", "Retry failed", "Повторить ошибки" },
    { "workerRecoverable", "Recoverable", "Восстановимые" },
    { "workerBlocked", "Blocked", "Блок" },
    { "workerQuarantined", "Quarantine", "Карантин" },
    { "retryRecoverable", "Retry recoverable", "Повторить восстановимые" },
    { "quarantineBlocked", "Quarantine blocked", "В карантин" },
    { "workerDiagnostics", "Failure reasons", "Причины ошибок" },
    { "details", "Details", "Детали" },
    { "releaseStale", "Release stale", "Снять зависшие" },
    { "recentTasks", "Recent tasks", "Последние задачи" },
    { "backupOps", "Backups", "Бэкапы" },
    { "backupLatest", "Latest", "Последний" },
    { "backupCopies", "Copies", "Копии" },
    { "backupVerified", "Verified", "Проверен" },
    { "backupWarnings", "Warnings", "Предупреждения" },
    { "backupSecrets", "Secrets", "Секреты" },
    { "incidentOps", "Incidents", "Инциденты" },
    { "incidentRecentErrors", "Errors", "Ошибки" },
    { "incidentBundles", "Bundles", "Пакеты" },
    { "incidentCreate", "Create bundle", "Собрать пакет" },
    { "incidentTotp", "2FA code", "2FA код" },
    { "incidentReason", "Reason", "Причина" },
    { "auditTrail", "Audit trail", "Журнал аудита" },
    { "auditTotal", "Total", "Всего" },
    { "auditLast24h", "24h", "За 24ч" },
    { "system", "System", "Система" },
    { "close", "Close", "Закрыть" },
};

using TextMap = QHash<QString, QString>;

// The rows turned sideways: one map per language, so a lookup hashes the key once instead of
// scanning the array.
struct TranslationTables
{
    TextMap en;
    TextMap ru;
};

// Holds the single copy of both maps and hands out a reference to it. The maps are built on the
// first call rather than at program start, and the array they read is constexpr, so a call from
// another static object's initializer finds its data ready.
const TranslationTables &tables()
{
    // The lambda is called on the spot, which lets a loop fill the maps while the finished object
    // stays const. C++ runs the initializer of a local static once; a thread that arrives
    // meanwhile waits for it. Since nothing changes the maps afterwards, lookups need no lock.
    static const TranslationTables built = [] {
        TranslationTables result;
        for (const TranslationRow &row : translationRows) {
            // Decoded once for both maps: QString shares its storage, so the second insert copies
            // no characters.
            const QString key = QString::fromUtf8(row.key);
            // QHash::insert replaces an existing entry. If a key stood in two rows, the later
            // row's texts would win here, while veluntTranslationKeys would list that key twice.
            result.en.insert(key, QString::fromUtf8(row.en));
            result.ru.insert(key, QString::fromUtf8(row.ru));
        }
        return result;
    }();
    return built;
}

// Picks the map for a language code, or null when the code is neither of the two. The match is
// exact, so "EN" or "en_US" gives null as well. The pointer leads into the static maps, so the
// caller neither frees it nor has to keep anything alive for it.
const TextMap *tableFor(const QString &language)
{
    if (language == QLatin1String("en"))
        return &tables().en;
    if (language == QLatin1String("ru"))
        return &tables().ru;
    // Null leaves the choice of a substitute to veluntTranslate, which keeps the fallback order in
    // one place.
    return nullptr;
}

} // namespace

// For example, "ru" with "skip" gives "Пропустить" from the first lookup. "de" with "skip" has no
// map of its own and gives "Skip" from the English fallback. "ru" with "nope" misses in the
// Russian, English and again the Russian map, and gives "nope".
QString veluntTranslate(const QString &language, const QString &key)
{
    // An unknown language skips this block and goes straight to the fallbacks; it is not an error.
    if (const TextMap *current = tableFor(language)) {
        // One search answers both whether the key exists and what its text is. Calling value()
        // alone would return an empty string for a missing key, which could not be told from a
        // text that is empty. constFind also keeps the shared map from being copied.
        if (const auto found = current->constFind(key); found != current->constEnd())
            return found.value();
    }
    // The order of this list is the fallback order. Both maps are filled from the same rows, so a
    // key missing from the requested language is missing here too; the loop finds something only
    // when the language itself was not recognized. The requested map may be searched a second
    // time, which costs one more failed lookup and changes nothing.
    for (const TextMap *fallback : { &tables().en, &tables().ru }) {
        if (const auto found = fallback->constFind(key); found != fallback->constEnd())
            return found.value();
    }
    // A mistyped key thus shows up on screen as its own name instead of leaving a blank label.
    return key;
}

// Builds a new list on each call, so a caller that needs it often should keep the result.
QStringList veluntTranslationKeys()
{
    QStringList keys;
    // The row count is known at compile time, so the list allocates once. The cast turns the
    // unsigned size into the signed type that Qt containers take.
    keys.reserve(static_cast<qsizetype>(std::size(translationRows)));
    // Reads the array and not the keys of a map, because QHash promises no order and may iterate
    // differently from one run to the next.
    for (const TranslationRow &row : translationRows)
        keys.append(QString::fromUtf8(row.key));
    return keys;
}
