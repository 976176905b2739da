// Loaded with LD_PRELOAD into the real, installed wavelore, which has no way to close by
// itself and should not get one for a test: once the window is up, this picks the first
// game (which reads the station list) and, once the list is in, closes the window (which
// writes it), as a user would with two clicks. Prints the window's title when done.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

namespace {

// The list file is read on a worker; a user's second click comes long after it is in.
void CloseOnceLoaded(QObject* mainWindow, QQuickWindow* window, int triesLeft) {
    const auto* conversion = mainWindow->property("conversion").value<QObject*>();
    if (conversion && conversion->property("loading").toBool() && triesLeft > 0) {
        QTimer::singleShot(50, QCoreApplication::instance(), [mainWindow, window, triesLeft] {
            CloseOnceLoaded(mainWindow, window, triesLeft - 1);
        });
        return;
    }
    std::printf("%s\n", qPrintable(window->title()));
    std::fflush(stdout);
    window->close();
}

void Attempt(int triesLeft) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quickWindow = qobject_cast<QQuickWindow*>(window);
        QQmlEngine* engine = quickWindow ? qmlEngine(quickWindow) : nullptr;
        QObject* mainWindow = engine ? engine->property("waveloreMainWindow").value<QObject*>() : nullptr;
        if (mainWindow && quickWindow->isVisible()) {
            QMetaObject::invokeMethod(mainWindow, "buttonSelGame_Click", Q_ARG(QString, QStringLiteral("0")));
            CloseOnceLoaded(mainWindow, quickWindow, 100);
            return;
        }
    }
    if (triesLeft == 0) {
        std::fprintf(stderr, "no Wavelore window appeared\n");
        QCoreApplication::exit(3);
        return;
    }
    QTimer::singleShot(100, QCoreApplication::instance(), [triesLeft] { Attempt(triesLeft - 1); });
}

void Start() {
    QTimer::singleShot(0, QCoreApplication::instance(), [] { Attempt(100); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
