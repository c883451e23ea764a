#pragma once

#include "storage/row_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

// The JSON forms of the forum's rows, shared by the service's source files.
namespace ForumRows {

// The condition, on a topic row named "t", that the viewer (bound once) sees it.
inline const QString visibleTo
    = QStringLiteral("(t.moderation_status = 'ready' OR t.author_id = ?)");

QJsonObject topicJson(const QSqlRecord &row);
QJsonObject postJson(const QSqlRecord &row);

} // namespace ForumRows
