/*
 * Converts privacy settings and user search hits between the service's JSON and gadget structs.
 * Settings go both ways: fromJson() and toJson() share one set of key constants, and copyWith()
 * makes an edited copy without touching the original. Search hits are only read, and displayName()
 * picks what to call a user from whichever fields hold text.
 */
#include "core/privacy_settings.h"

#include "services/json_decode.h"

#include <QJsonArray>

namespace {

const QString lastSeenModeKey = QStringLiteral("last_seen_mode");
const QString lastSeenAllowKey = QStringLiteral("last_seen_allow_user_ids");
const QString lastSeenDenyKey = QStringLiteral("last_seen_deny_user_ids");
const QString messageModeKey = QStringLiteral("message_mode");
const QString messageAllowKey = QStringLiteral("message_allow_user_ids");
const QString messageDenyKey = QStringLiteral("message_deny_user_ids");
const QString allowServiceKey = QStringLiteral("allow_service_messages");

// Drops unset and blank names before joining, so no stray space appears: " Ann " with a blank last
// name gives "Ann", and two blanks give an empty string.
QString joinedNames(const std::optional<QString> &first, const std::optional<QString> &last)
{
    QStringList names;
    for (const auto &name : { first, last }) {
        const QString trimmed = name.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    return names.join(QLatin1Char(' '));
}

} // namespace

VeluntPrivacySettings VeluntPrivacySettings::fromJson(const QJsonObject &json)
{
    VeluntPrivacySettings settings;
    // The struct's own initial value is passed as the fallback, so the default mode is written
    // only in the header.
    settings.lastSeenMode = VeluntJson::text(json, lastSeenModeKey, settings.lastSeenMode);
    settings.lastSeenAllowUserIds = VeluntJson::stringList(json.value(lastSeenAllowKey));
    settings.lastSeenDenyUserIds = VeluntJson::stringList(json.value(lastSeenDenyKey));
    settings.messageMode = VeluntJson::text(json, messageModeKey, settings.messageMode);
    settings.messageAllowUserIds = VeluntJson::stringList(json.value(messageAllowKey));
    settings.messageDenyUserIds = VeluntJson::stringList(json.value(messageDenyKey));
    // This fallback is spelled out, so it has to match the member's initial value in the header.
    settings.allowServiceMessages = VeluntJson::boolean(json, allowServiceKey, true);
    return settings;
}

QJsonObject VeluntPrivacySettings::toJson() const
{
    // QJsonObject keeps its keys sorted, so the wire order is alphabetical; the
    // service reads members by name.
    QJsonObject json;
    json.insert(lastSeenModeKey, lastSeenMode);
    json.insert(lastSeenAllowKey, QJsonArray::fromStringList(lastSeenAllowUserIds));
    json.insert(lastSeenDenyKey, QJsonArray::fromStringList(lastSeenDenyUserIds));
    json.insert(messageModeKey, messageMode);
    json.insert(messageAllowKey, QJsonArray::fromStringList(messageAllowUserIds));
    json.insert(messageDenyKey, QJsonArray::fromStringList(messageDenyUserIds));
    json.insert(allowServiceKey, allowServiceMessages);
    return json;
}

// A set optional wins even when its value is empty: one holding an empty list clears the list,
// while an unset one keeps it. A new member needs its own line here, or changes to it would be
// ignored.
VeluntPrivacySettings VeluntPrivacySettings::copyWith(const Changes &changes) const
{
    VeluntPrivacySettings copy = *this;
    copy.lastSeenMode = changes.lastSeenMode.value_or(lastSeenMode);
    copy.lastSeenAllowUserIds = changes.lastSeenAllowUserIds.value_or(lastSeenAllowUserIds);
    copy.lastSeenDenyUserIds = changes.lastSeenDenyUserIds.value_or(lastSeenDenyUserIds);
    copy.messageMode = changes.messageMode.value_or(messageMode);
    copy.messageAllowUserIds = changes.messageAllowUserIds.value_or(messageAllowUserIds);
    copy.messageDenyUserIds = changes.messageDenyUserIds.value_or(messageDenyUserIds);
    copy.allowServiceMessages = changes.allowServiceMessages.value_or(allowServiceMessages);
    return copy;
}

QString VeluntUserSearchResult::displayName() const
{
    const QString names = joinedNames(firstName, lastName);
    if (!names.isEmpty())
        return names;
    // The check that username is set must come first, as the optional is dereferenced next.
    // Trimming only tests for blankness; the username is returned as stored.
    if (username && !username->trimmed().isEmpty())
        return *username;
    return id;
}

VeluntUserSearchResult VeluntUserSearchResult::fromJson(const QJsonObject &json)
{
    VeluntJson::checkText(json, QStringLiteral("avatar_path"));
    VeluntJson::checkText(json, QStringLiteral("last_seen_at"));
    VeluntJson::checkBool(json, QStringLiteral("can_message"));
    VeluntUserSearchResult result;
    result.id = VeluntJson::text(json, QStringLiteral("id"));
    result.username = VeluntJson::optionalText(json, QStringLiteral("username"));
    result.firstName = VeluntJson::optionalText(json, QStringLiteral("first_name"));
    result.lastName = VeluntJson::optionalText(json, QStringLiteral("last_name"));
    return result;
}
