/*
 * Bounds an upload twice, first by its headers and then by the bytes that arrive, and holds the
 * result on disk until the caller claims it. allowance() limits the whole body, save() limits the
 * file's content alone, and the destructor deletes what keep() has not claimed. leadingBytes()
 * reopens the file by name, so it needs a finished save().
 */
#include "areas/files/stored_upload.h"

#include "engine/multipart_reader.h"

#include <QRegularExpression>

#include <algorithm>

namespace StoredUpload {

ApiError tooLarge()
{
    return ApiError(413, QStringLiteral("file_too_large"));
}

ApiError overQuota()
{
    return ApiError(413, QStringLiteral("storage_quota_exceeded"));
}

qint64 allowance(const ApiRequest &request, qint64 maxFile, qint64 room)
{
    if (!multipartBoundary(request.header("content-type")))
        throw ApiError(415, QStringLiteral("multipart_form_data_required"));
    // An owner already over the quota has negative room, which counts as none.
    room = std::max<qint64>(0, room);
    bool announced = false;
    // A missing or unreadable number leaves announced false, and then the body's length alone is
    // judged.
    const qint64 fileSize = request.header("x-velunt-file-size").trimmed().toLongLong(&announced);
    const qint64 bodySize = request.contentLength();
    // The size limit comes before the quota, so a file beyond both answers file_too_large.
    if ((announced && fileSize > maxFile) || bodySize > maxFile + multipartAllowance)
        throw tooLarge();
    if ((announced && fileSize > room) || bodySize > room + multipartAllowance)
        throw overQuota();
    // With maxFile 1000 and room 300 the body may have 300 + 65536 = 65836 bytes.
    return std::min(maxFile, room) + multipartAllowance;
}

QString checkedLanguage(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$"));
    const QString language = text.trimmed();
    if (language.isEmpty())
        return QStringLiteral("und");
    if (!tag.match(language).hasMatch())
        throw ApiError(422, QStringLiteral("invalid_content_language"));
    return language;
}

QString checkedName(const QString &text)
{
    QString name = text.trimmed();
    if (name.size() > maxNameLength) {
        qsizetype keep = maxNameLength;
        // A cut between the halves of a surrogate pair would leave a broken character, so 254
        // units are kept instead of 255.
        if (name.at(keep - 1).isHighSurrogate())
            --keep;
        name.truncate(keep);
    }
    return name.isEmpty() ? QStringLiteral("file") : name;
}

} // namespace StoredUpload

StoredFile::~StoredFile()
{
    if (!m_kept)
        m_file.remove();
}

qint64 StoredFile::save(MultipartReader &reader, qint64 maxBytes)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ApiError(500, QStringLiteral("storage_failed"));
    bool tooLong = false;
    bool failed = false;
    const qint64 size = reader.readContent([&](const char *data, qint64 count) {
        // Once set, tooLong stays set: with maxBytes 10, 8 bytes written and a chunk of 4, that
        // chunk and all later ones are dropped.
        tooLong = tooLong || m_file.pos() + count > maxBytes;
        if (!tooLong && !failed)
            failed = m_file.write(data, count) != count;
    });
    // Buffered bytes may fail to reach the disk only at the flush, so its result counts as a write
    // error too.
    failed = failed || !m_file.flush();
    m_file.close();
    if (tooLong)
        throw StoredUpload::tooLarge();
    if (failed)
        throw ApiError(500, QStringLiteral("storage_failed"));
    return size;
}

QByteArray StoredFile::leadingBytes(qint64 count)
{
    QFile saved(m_file.fileName());
    return saved.open(QIODevice::ReadOnly) ? saved.read(count) : QByteArray();
}
