#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

// The head of one part of a multipart/form-data body.
struct MultipartPart
{
    QString name;
    // The file name the sender gave (filename* preferred over filename), each
    // control character in it replaced by "_"; nothing for a text field.
    std::optional<QString> fileName;
};

// The boundary of a "multipart/form-data; boundary=..." content type, or
// nothing when the type is another or the boundary is missing or malformed.
std::optional<QByteArray> multipartBoundary(const QByteArray &contentType);

// Reads a multipart/form-data body from a device part by part, holding no more
// than one chunk of it at a time, so a body of any size streams through.
// Malformed bodies are refused with 400 "invalid_multipart".
class MultipartReader
{
public:
    MultipartReader(QIODevice &source, const QByteArray &boundary);

    // The next part's head, its content not read yet; nothing after the last.
    std::optional<MultipartPart> nextPart();
    // Hands the current part's content to out piece by piece; answers its size.
    qint64 readContent(const std::function<void(const char *, qint64)> &out);
    // The current part's content as text; longer than maxBytes is refused (422).
    QString readText(qint64 maxBytes);

private:
    bool fill(qsizetype bytes);
    QByteArray readHeaders();
    void skipContent();

    QIODevice &m_source;
    QByteArray m_delimiter;
    QByteArray m_buffer;
    bool m_started = false;
    bool m_inContent = false;
    bool m_done = false;
};
