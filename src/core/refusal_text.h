#pragma once

#include <QString>

#include <exception>

class VeluntApiException;

// The user's text for a refused account or content request.
QString authErrorMessage(const VeluntApiException &exception);

// A failed account or content operation in words: the user's text for a
// refusal of the service, else prefix and the error's text form.
QString failureText(const std::exception &error, const QString &prefix);
