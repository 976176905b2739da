/*
 * Fits the window's geometry to a screen's available area, and keeps that geometry, the maximised
 * flag and the pickers' last folders in an INI file through QSettings. Centred builds a
 * default-sized rectangle and hands it to Fit, which settles the size first and then the position,
 * so the settled size sets the range the position may take. Every reader and writer takes the
 * settings file's path and does nothing, or returns the default, when that path is empty, as
 * DefaultSettingsFile gives it when there is no data folder. The writers create the file's folder
 * before writing.
 */
#include "app/shell/WindowPlacement.h"

#include "app/shell/UserFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace WindowPlacement {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kMaximizedKey = QStringLiteral("window/maximized");

// Each picker has its own key, e.g. "music" becomes "pickers/music".
QString FolderKey(const QString& picker) {
    return QStringLiteral("pickers/") + picker;
}

} // namespace

QSize MinimumOn(const QRect& available) {
    // The floor of 1 keeps an empty or negative screen from giving a minimum of zero; e.g. an
    // available 800×500 gives 480×500.
    return {std::min(kMinimumSize.width(), std::max(1, available.width())),
            std::min(kMinimumSize.height(), std::max(1, available.height()))};
}

QRect Fit(const QRect& wanted, const QRect& available, const QSize& minimum) {
    // The lower bound is capped at the available size so std::clamp never gets a low bound above
    // its high one; e.g. wanted 600, minimum 480, available 400 gives 400.
    const int width =
        std::clamp(wanted.width(), std::min(minimum.width(), available.width()), available.width());
    const int height =
        std::clamp(wanted.height(), std::min(minimum.height(), available.height()), available.height());
    // With the width already fitted, the range is never empty; e.g. available x 0 to 1920, width
    // 570, wanted x 1800 gives 1350.
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - width);
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - height);
    return {x, y, width, height};
}

QRect Centred(const QRect& available, const QSize& minimum) {
    QRect wanted(QPoint(), kDefaultSize);
    wanted.moveCenter(available.center());
    return Fit(wanted, available, minimum);
}

QString DefaultSettingsFile() {
    const QString data = UserFiles::DataDirectory();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("Settings.ini"));
}

Saved Load(const QString& settingsFile) {
    Saved saved;
    if (settingsFile.isEmpty()) {
        return saved;
    }
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const QRect geometry = settings.value(kGeometryKey).toRect();
    // A hand-edited or damaged file must not open a window of no size or of absurd size.
    constexpr int kLargest = 100000;
    // A missing key reads as an invalid QRect and is dropped like an out-of-range one, so
    // saved.geometry stays invalid.
    if (geometry.isValid() && geometry.width() <= kLargest && geometry.height() <= kLargest &&
        std::abs(geometry.x()) <= kLargest && std::abs(geometry.y()) <= kLargest) {
        saved.geometry = geometry;
    }
    saved.maximized = settings.value(kMaximizedKey, false).toBool();
    return saved;
}

void Save(const QString& settingsFile, const Saved& saved) {
    if (settingsFile.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QSettings settings(settingsFile, QSettings::IniFormat);
    // An invalid geometry leaves the earlier one in the file, while the maximised flag is written
    // each time.
    if (saved.geometry.isValid()) {
        settings.setValue(kGeometryKey, saved.geometry);
    }
    settings.setValue(kMaximizedKey, saved.maximized);
}

QString LastFolder(const QString& settingsFile, const QString& picker) {
    if (settingsFile.isEmpty()) {
        return {};
    }
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const QString folder = settings.value(FolderKey(picker)).toString();
    // A folder that was saved but is no longer a directory reads as empty, just like one never
    // saved.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void SetLastFolder(const QString& settingsFile, const QString& picker, const QString& folder) {
    // An empty folder is not written, so the one saved before is kept.
    if (settingsFile.isEmpty() || folder.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.setValue(FolderKey(picker), folder);
}

} // namespace WindowPlacement
