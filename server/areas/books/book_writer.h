#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small, valid EPUB and PDF files made from plain text: what the demo library
// is seeded with.
namespace BookWriter {

struct Text
{
    QString title;
    QString author;
    QString language;
    QStringList paragraphs;
};

// An EPUB 3 package: the stored "mimetype" first, then the container, the
// package document with its Dublin Core title, creator and language, and one
// XHTML chapter. Empty when the zip cannot be written.
QByteArray epub(const Text &text);
// A one-page PDF 1.4 with the text in Helvetica and the title and author in
// its information dictionary. Latin-1 only; other characters become "?".
QByteArray pdf(const Text &text);

} // namespace BookWriter
