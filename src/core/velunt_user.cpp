/*
 * Converts the user record between JSON and VeluntUser and derives the name and handle shown for
 * it. The same pair of conversions serves the server's answers and the record kept on the device,
 * so both must agree on every key.
 */
#include "core/velunt_user.h"

#include "services/json_decode.h"

#include <QStringList>

namespace {

// The settings object, tolerating a value of another type: the user record stays
// usable when the service sends the settings in an unexpected shape.
VeluntPrivacySettings privacyFrom(const QJsonValue &value)
{
    return VeluntPrivacySettings::fromJson(value.isObject() ? value.toObject() : QJsonObject());
}

} // namespace

QString VeluntUser::displayName() const
{
    QStringList names;
    // Blank names count as missing: " Anna " with a last name of spaces gives "Anna", and two
    // blank names give the e-mail address.
    for (const auto &name : { firstName, lastName }) {
        const QString trimmed = name.value_or(QString()).trimmed();
        if (!trimmed.isEmpty())
            names.append(trimmed);
    }
    return names.isEmpty() ? email : names.join(QLatin1Char(' '));
}

QString VeluntUser::displayHandle() const
{
    // Presence decides, not content: a usernameDisplay that is set is returned unchanged, without
    // an added "@". With only username "anna" the result is "@anna".
    if (usernameDisplay)
        return *usernameDisplay;
    if (username)
        return QLatin1Char('@') + *username;
    return QStringLiteral("@username");
}

VeluntUser VeluntUser::fromJson(const QJsonObject &json)
{
    using namespace VeluntJson;
    // toJson does not write these three keys, so the checks have to accept a record without them.
    checkText(json, QStringLiteral("avatar_path"));
    checkText(json, QStringLiteral("bio"));
    checkNumber(json, QStringLiteral("storage_used_bytes"));

    VeluntUser user;
    user.id = requiredText(json, QStringLiteral("id"));
    user.email = requiredText(json, QStringLiteral("email"));
    user.username = optionalText(json, QStringLiteral("username"));
    user.usernameDisplay = optionalText(json, QStringLiteral("username_display"));
    user.firstName = optionalText(json, QStringLiteral("first_name"));
    user.lastName = optionalText(json, QStringLiteral("last_name"));
    // The struct's own initial value is passed as the fallback, here "ru" and below "free", so
    // each default is defined only in the header.
    user.language = text(json, QStringLiteral("language"), user.language);
    user.adminLevel = integer(json, QStringLiteral("admin_level"));
    user.adminPrefixVisible = boolean(json, QStringLiteral("admin_prefix_visible"));
    user.twoFactorEnabled = boolean(json, QStringLiteral("two_factor_enabled"));
    user.subscriptionTier = text(json, QStringLiteral("subscription_tier"), user.subscriptionTier);
    user.subscriptionPrefixVisible = boolean(json, QStringLiteral("subscription_prefix_visible"));
    user.privacySettings = privacyFrom(json.value(QStringLiteral("privacy_settings")));
    return user;
}

QJsonObject VeluntUser::toJson() const
{
    // An unset text becomes JSON null and its key stays in the object.
    const auto optional = [](const std::optional<QString> &value) {
        return value ? QJsonValue(*value) : QJsonValue();
    };
    // A new field must be added here and in fromJson; otherwise it is lost when the stored record
    // is read back.
    return QJsonObject {
        { QStringLiteral("id"), id },
        { QStringLiteral("email"), email },
        { QStringLiteral("username"), optional(username) },
        { QStringLiteral("username_display"), optional(usernameDisplay) },
        { QStringLiteral("first_name"), optional(firstName) },
        { QStringLiteral("last_name"), optional(lastName) },
        { QStringLiteral("language"), language },
        { QStringLiteral("admin_level"), adminLevel },
        { QStringLiteral("admin_prefix_visible"), adminPrefixVisible },
        { QStringLiteral("two_factor_enabled"), twoFactorEnabled },
        { QStringLiteral("subscription_tier"), subscriptionTier },
        { QStringLiteral("subscription_prefix_visible"), subscriptionPrefixVisible },
        { QStringLiteral("privacy_settings"), privacySettings.toJson() },
    };
}
