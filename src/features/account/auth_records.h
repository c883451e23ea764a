#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The answer to an e-mail code request.
struct EmailCodeResult
{
    Q_GADGET
    Q_PROPERTY(qint64 retryAfterSeconds READ retryAfterSeconds)
    Q_PROPERTY(qint64 attemptsLeftBeforeLockout MEMBER attemptsLeftBeforeLockout)
    Q_PROPERTY(QString devCode READ devCodeText)
    Q_PROPERTY(bool hasDevCode READ hasDevCode)

public:
    std::chrono::seconds retryAfter { 30 };
    qint64 attemptsLeftBeforeLockout = 0;
    std::optional<QString> devCode;

    qint64 retryAfterSeconds() const { return retryAfter.count(); }
    QString devCodeText() const { return devCode.value_or(QString()); }
    bool hasDevCode() const { return devCode.has_value(); }

    static EmailCodeResult fromJson(const QJsonObject &json);
};

// The legal texts shown by the consent dialogs: English for "en", else Russian.
QString termsPreview(const QString &language);
QString privacyPreview(const QString &language);
