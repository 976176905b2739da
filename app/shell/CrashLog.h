#pragma once

#include <QString>
#include <exception>

class QEvent;
class QObject;

// The crash log: one file in the folder of the user's files (UserFiles) that holds the
// text of the last unhandled failure. Each crash replaces it.
namespace CrashLog {

inline constexpr const char* kFileName = "Error.txt";

// Text of the exception that is being handled right now (call only inside a catch
// block): its type, its message and the call trace of the catching point. When the
// failure escaped while an event was delivered, the receiver and the event are named.
QString DescribeCurrentException(const QObject* receiver = nullptr, const QEvent* event = nullptr);

// The current call trace, one frame a line, demangled where the symbols allow it.
QString CallTrace(int skipFrames = 0);

// Writes text to <directory>/Error.txt, replacing an earlier log. If the file cannot be
// written the text goes to standard error instead, so a failure is never lost silently.
// Returns whether the file was written.
bool Write(const QString& directory, const QString& text);

} // namespace CrashLog
