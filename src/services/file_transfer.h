#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// Text form fields of a multipart upload, in the order they are sent.
using MultipartFields = QList<QPair<QString, QString>>;

// The text after the last backslash or slash (all of it when it has neither).
QString _pathLeaf(const QString &path);

// Doubles every backslash, then puts a backslash before every double quote.
QString _multipartEscape(const QString &text);

// A name that is safe as one file in a folder of this machine: no folder parts,
// none of \ / : * ? " < > | or control characters (zero-width and bidirectional
// controls included), no dots or blanks at either end, at most 180 UTF-16 units
// and 243 UTF-8 bytes, cut on a code point with the extension kept, so " (N)"
// still fits Linux's 255 bytes; never a reserved device name such as CON,
// "con .txt", CONIN$ or LPT¹, never empty ("velunt-file.bin").
QString _safeLocalFilename(const QString &name);

// The file a download is written to: the folder is created when missing; the
// first free name of "name.ext", "name (1).ext", "name (2).ext", ... is
// created exclusively and answered open for writing, so a file that appears
// meanwhile is never overwritten; a dangling link counts as taken. Throws
// VeluntIoError when no file can be made.
std::unique_ptr<QFile> _uniqueDownloadFile(const QString &directory, const QString &suggestedName);

// The body of a multipart upload: the field parts and the file part's head,
// the file's bytes read from disk as they are asked for, and the closing line.
// Random access with a known size, so the network stack reads it lazily and
// the file is never held in memory.
class MultipartBody : public QIODevice
{
    Q_OBJECT

public:
    // Opens the file; throws VeluntIoError when it cannot be read.
    MultipartBody(const QString &filePath, const MultipartFields &fields, const QString &boundary);

    static QString newBoundary();
    // The value of the request's content-type header.
    QByteArray contentType() const;
    qint64 fileSize() const { return m_fileSize; }
    qint64 headSize() const { return m_head.size(); }
    // Whether reading the file failed; errorString() then says why.
    bool failed() const { return m_failed; }

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 readFile(char *data, qint64 offset, qint64 maxSize);

    QByteArray m_boundary;
    QByteArray m_head;
    QByteArray m_tail;
    QFile m_file;
    qint64 m_fileSize = 0;
    bool m_failed = false;
};
