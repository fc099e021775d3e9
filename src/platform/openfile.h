#pragma once

#include <QByteArray>
#include <QStringList>

class QFile;
class QIODevice;

// The largest document file opened; larger ones are refused unread. A file
// of this size opens in about two seconds on a small machine.
inline constexpr qint64 kMaxDocumentBytes = qint64(16) << 20;

// Opens a file from outside for reading: a regular file only (a FIFO or a
// device is refused without blocking on it), of at most kMaxDocumentBytes.
// Throws "Cannot open file %s" otherwise.
void OpenDocumentFile(QFile& file, const QString& path);

// Reads a stream to its end, but no more than `limit` + 1 bytes, so that the
// caller can tell a stream longer than `limit`. Throws "Failed to Load Stream"
// when reading fails.
QByteArray ReadUpTo(QIODevice& stream, qint64 limit);

// Reads the whole file opened above, refusing one that has grown past the
// limit since (a file some other program is writing).
QByteArray ReadDocumentFile(QFile& file, const QString& path);

// Whether `folder` is a real folder (no link) of the user's own that nobody
// else may write in; `closed`: nor read or enter.
bool OwnFolder(const QString& folder, bool closed = true);

// The files named on the command line, made absolute against `folder`.
QStringList FilesFromArguments(const QStringList& arguments, const QString& folder);
