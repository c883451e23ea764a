#pragma once

#include "engine/http_util.h"

#include <QFile>
#include <QString>

class MultipartReader;

// What every upload of a file shares, cloud or exchange: the refusals of its
// size, the check of its head before any body byte is read, the file's
// language and name as the server keeps them, and the stored bytes until the
// row that names them is committed.
namespace StoredUpload {

// Room for the field parts and the part heads around the file's bytes.
constexpr qint64 multipartAllowance = 64 * 1024;

ApiError tooLarge();
ApiError overQuota();

// Runs on the head alone: a wrong content type, a file announced (or a body
// declared) beyond maxFile or the owner's free room is refused before any of
// its bytes are read. Answers the most bytes the body may have.
qint64 allowance(const ApiRequest &request, qint64 maxFile, qint64 room);

// A language tag such as "en" or "pt-BR"; blank gives "und", anything else is
// refused (422 invalid_content_language).
QString checkedLanguage(const QString &text);
// The sender's file name trimmed and cut to maxNameLength; "file" when blank.
QString checkedName(const QString &text);
constexpr qsizetype maxNameLength = 255;

} // namespace StoredUpload

// The stored bytes of an upload until the row that names them is committed:
// removed again unless kept.
class StoredFile
{
public:
    explicit StoredFile(QString path)
        : m_file(std::move(path))
    { }
    ~StoredFile();
    StoredFile(const StoredFile &) = delete;
    StoredFile &operator=(const StoredFile &) = delete;

    // Copies the part's content into a new file; answers its size. More than
    // maxBytes is refused (413) once the part has been read past.
    qint64 save(MultipartReader &reader, qint64 maxBytes);
    // The first bytes of the saved file, at most count of them.
    QByteArray leadingBytes(qint64 count);
    void keep() { m_kept = true; }

private:
    QFile m_file;
    bool m_kept = false;
};
