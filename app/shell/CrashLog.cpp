/*
 * Builds and saves the report of an unhandled failure. DescribeCurrentException rethrows the
 * active exception to learn its type and message, names the receiver and event when both are
 * given, and appends a call trace. CallTrace reads at most 64 frames with backtrace and makes each
 * symbol readable through DemangleFrame and Demangle. Write saves the report through QSaveFile and
 * falls back to standard error when that fails.
 */
#include "app/shell/CrashLog.h"

#include <QEvent>
#include <QFile>
#include <QMetaEnum>
#include <QObject>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace {

// Returns the readable name only when __cxa_demangle succeeds (status 0); otherwise it returns the
// input as it was. The unique_ptr frees the buffer that __cxa_demangle allocated.
QString Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

// backtrace_symbols gives "binary(mangled+0x12) [0xaddr]"; the mangled part is made readable.
QString DemangleFrame(const char* frame) {
    QString text = QString::fromUtf8(frame);
    const qsizetype open = text.indexOf(u'(');
    const qsizetype plus = text.indexOf(u'+', open);
    // A frame with no '(' is left as it is. So is a frame with nothing between '(' and '+', as in
    // "app(+0x12)".
    if (open < 0 || plus <= open + 1) {
        return text;
    }
    // Example: for "app(_Z3foov+0x12) [0x4]", open is 3 and plus is 11, so mid(4, 7) gives
    // "_Z3foov". The result is "app(foo()+0x12) [0x4]".
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toUtf8();
    return text.left(open + 1) + Demangle(mangled.constData()) + text.mid(plus);
}

QString EventName(const QEvent* event) {
    // valueToKey returns null for event types the enum does not name, such as user-defined ones,
    // so the number is printed instead.
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(event->type()));
}

} // namespace

namespace CrashLog {

QString CallTrace(int skipFrames) {
    void* frames[64];
    // Frames deeper than 64 are not captured and never appear in the trace.
    const int count = backtrace(frames, 64);
    // backtrace_symbols can return null. Each frame is then printed as a raw hexadecimal address.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    QString trace;
    // Frame 0 is this function itself.
    for (int i = 1 + skipFrames; i < count; ++i) {
        trace += QStringLiteral("   at ") +
                 (symbols ? DemangleFrame(symbols.get()[i])
                          : QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(frames[i]), 0, 16)) +
                 u'\n';
    }
    return trace;
}

QString DescribeCurrentException(const QObject* receiver, const QEvent* event) {
    QString type;
    QString message;
    try {
        // The bare throw rethrows the exception being handled. With no exception active, the
        // language calls std::terminate, which is why callers must be inside a catch block.
        throw;
    } catch (const std::exception& e) {
        // typeid on a reference to the polymorphic std::exception gives the dynamic type, so a
        // derived exception shows its own name.
        type = Demangle(typeid(e).name());
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // For exceptions that do not derive from std::exception (for example "throw 42"), the ABI
        // still reports the thrown type, here "int".
        const std::type_info* info = abi::__cxa_current_exception_type();
        type = info ? Demangle(info->name()) : QStringLiteral("unknown exception");
        message = QStringLiteral("(no message)");
    }
    QString text = type + QStringLiteral(": ") + message + u'\n';
    // The delivery line is added only when both the receiver and the event are given.
    if (receiver && event) {
        const QString name = receiver->objectName();
        text += QStringLiteral("   while delivering %1 to %2%3\n")
                    .arg(EventName(event), QString::fromLatin1(receiver->metaObject()->className()),
                         name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name));
    }
    // Passing 1 skips this function's own frame as well as CallTrace's frame 0, so the trace
    // starts at the catching point.
    return text + CallTrace(1);
}

bool Write(const QString& directory, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // QSaveFile writes a temporary file and renames it, so a crash while writing never
    // leaves half of a new log mixed with an old one.
    QSaveFile file(directory + u'/' + QLatin1String(kFileName));
    // A short write counts as a failure. A QSaveFile that is never committed is discarded, so the
    // old log stays.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    // The whole report goes to standard error, so the text survives even without a file.
    std::fprintf(stderr, "Could not write the crash log %s/%s:\n%s", directory.toLocal8Bit().constData(),
                 kFileName, bytes.constData());
    return false;
}

} // namespace CrashLog
