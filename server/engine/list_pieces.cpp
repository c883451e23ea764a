/*
 * Makes one JSON array out of successive pages, the flags carrying the position from call to call.
 * An exception from the page source ends in next(), so its caller sees only a missing piece.
 */
#include "engine/list_pieces.h"

#include <QJsonDocument>

#include <cstdio>

ListPieces::ListPieces(ListPages pages)
    : m_pages(std::move(pages))
{ }

std::optional<QByteArray> ListPieces::next()
{
    try {
        return nextPiece();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "velunt-devserver: list answer failed: %s\n", failure.what());
        return std::nullopt;
    }
}

QByteArray ListPieces::nextPiece()
{
    if (m_done)
        return {};
    QByteArray piece;
    if (!m_started) {
        piece += '[';
        m_started = true;
    }
    const QJsonArray page = m_pages();
    if (page.isEmpty()) {
        m_done = true;
        return piece + ']';
    }
    // The page's elements as the array would write them, without its brackets.
    const QByteArray elements = QJsonDocument(page).toJson(QJsonDocument::Compact);
    // Pages [1,2] and [3] give "[1,2", then ",3", then "]".
    if (m_anyElement)
        piece += ',';
    m_anyElement = true;
    return piece + elements.mid(1, elements.size() - 2);
}
