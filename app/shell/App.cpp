#include "app/shell/App.h"

#include "app/shell/CrashLog.h"

#include <QQuickStyle>

namespace {
int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

char** ProgramNameOnly(char* programName) {
    g_argv[0] = programName;
    return g_argv;
}
} // namespace

App::App(char* programName) : QApplication(g_argc, ProgramNameOnly(programName)) {
    setApplicationName(QLatin1String(kName));
    setApplicationVersion(QStringLiteral(WAVELORE_VERSION));
    // Lets Wayland shells match the window to its desktop entry and icon.
    setDesktopFileName(QStringLiteral(WAVELORE_APP_ID));
    // The simple built-in control theme; everything else is the window's own style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

bool App::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Only the first failure counts: handlers that run while the loop winds down
        // may fail again because of it.
        if (!failure_) {
            failure_ = CrashLog::DescribeCurrentException(receiver, event);
            exit(1);
        }
        return false;
    }
}
