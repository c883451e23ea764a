#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>

// Base of every error the client raises itself. text() is the error's text form,
// the one that notices show after their fixed prefix.
class VeluntError : public std::exception
{
public:
    explicit VeluntError(QString text);
    virtual QString text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// An answer outside 200..299. detail is the body's "detail" member (or the whole
// decoded body when it is not an object); Null stands for "none".
class VeluntApiException : public VeluntError
{
public:
    VeluntApiException(int statusCode, QJsonValue detail,
                       std::optional<std::chrono::seconds> retryAfter = std::nullopt);

    int statusCode;
    QJsonValue detail;
    std::optional<std::chrono::seconds> retryAfter;
};

// A broken precondition; text form "Bad state: <message>".
class VeluntStateError : public VeluntError
{
public:
    explicit VeluntStateError(const QString &message);
};

// Transport, TLS, disk and secure-store failures carry the platform's own message.
class VeluntIoError : public VeluntError
{
public:
    using VeluntError::VeluntError;
};

// The server could not be reached: no connection, name resolution, TLS, a
// stalled or cut transfer.
class VeluntNetworkError : public VeluntIoError
{
public:
    using VeluntIoError::VeluntIoError;
};

// Malformed input: bad UTF-8, or a JSON value of the wrong type in a record.
class VeluntFormatError : public VeluntError
{
public:
    explicit VeluntFormatError(const QString &message);
};

// True when the server could not be reached or could not serve the request
// right now (a network failure, a 5xx answer, 429): asking again later may
// succeed, so such a failure says nothing about the session.
bool isServiceUnavailable(const std::exception &error);

// Text form of any error: ours, or a standard exception's what().
QString errorText(const std::exception &error);

// Text form of a JSON value inside messages: text as it is, null (or absent) as
// "null", numbers in their shortest form, anything else as compact JSON.
QString jsonTextForm(const QJsonValue &value);
