#pragma once

// Whole files by the paths the window's tests have at hand.

#include <QByteArray>
#include <QString>

namespace testsupport {

// The file's bytes, or its text as UTF-8; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
QString ReadFile(const QString& path);
// Replaces the file's contents; false when it cannot be written in full.
bool WriteFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport
