#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// Where the window opens and what it remembers between runs: its size and place, whether it
// was maximised, and the folders the pickers last showed. They live in the data folder's
// settings file, never in the station list.
namespace WindowPlacement {

// The size the window opens at the first time, and the smallest it can be made.
inline constexpr QSize kDefaultSize{570, 750};
inline constexpr QSize kMinimumSize{480, 560};

// The smallest size on a screen of `available`: kMinimumSize, or less where the screen is
// smaller (a 1600×1000 screen at 200 % is 800×500).
QSize MinimumOn(const QRect& available);

// `wanted` moved and shrunk as little as possible so that it lies wholly on `available`
// and is at least `minimum` (never more than the screen); its title bar is then reachable.
QRect Fit(const QRect& wanted, const QRect& available, const QSize& minimum);

// The first place: the default size in the middle of the screen.
QRect Centred(const QRect& available, const QSize& minimum);

// The data folder's settings file.
QString DefaultSettingsFile();

struct Saved {
    QRect geometry; // invalid when nothing was saved (or what was saved is unusable)
    bool maximized = false;
};
Saved Load(const QString& settingsFile);
void Save(const QString& settingsFile, const Saved& saved);

// The folder a picker (`picker`: "music", "package") showed last; empty when none was saved
// or it is gone.
QString LastFolder(const QString& settingsFile, const QString& picker);
void SetLastFolder(const QString& settingsFile, const QString& picker, const QString& folder);

} // namespace WindowPlacement
