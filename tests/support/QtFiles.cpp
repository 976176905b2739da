/*
 * Qt counterparts of the file helpers: whole-file reads that return empty on failure, UTF-8
 * decoding for text, and a truncating write that reports whether every byte was written.
 */
#include "tests/support/QtFiles.h"

#include <QFile>

namespace testsupport {

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReadFile(const QString& path) {
    return QString::fromUtf8(ReadFileBytes(path));
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
