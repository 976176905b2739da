#pragma once

#include <QApplication>
#include <QString>
#include <optional>

// The application object. Exceptions must not unwind through Qt's event loop, so every
// event is delivered inside one guard: the first failure that escapes a handler or slot
// is kept as text and ends the run loop; Program then writes the crash log.
class App : public QApplication {
    Q_OBJECT
public:
    // The application name; it also names the user's data folder.
    static constexpr const char* kName = "Wavelore";

    // Command-line arguments are not the application's business: Qt sees only the
    // program name, so options such as -platform or -style are ignored as well.
    explicit App(char* programName);

    bool notify(QObject* receiver, QEvent* event) override;

    // The text of the failure that ended the run loop, if one did.
    const std::optional<QString>& Failure() const { return failure_; }

private:
    std::optional<QString> failure_;
};
