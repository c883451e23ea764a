#pragma once

#include <QByteArray>

// The review server's answers to the consoles' loads: a whole HTTP response
// for a request head that asks for one, else nothing.
QByteArray adminSampleResponse(const QByteArray &head);
