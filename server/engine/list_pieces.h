#pragma once

#include "engine/http_util.h"

#include <QByteArray>

#include <optional>

// The JSON text of a list answered in pages, a piece per page: "[", the
// elements of every page joined by ",", then "]"; together the same text the
// whole array encodes to.
class ListPieces
{
public:
    explicit ListPieces(ListPages pages);

    // The next piece, empty once the list is complete; nothing when the page
    // could not be made (the failure is logged). Runs on a worker thread, one
    // call at a time.
    std::optional<QByteArray> next();

private:
    QByteArray nextPiece();

    ListPages m_pages;
    bool m_started = false;
    bool m_anyElement = false;
    bool m_done = false;
};
