#pragma once

#include "stationlist/core/ListEntry.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class ListUndo;
class StationListModel;

// What the properties overlay edits: the values of its boxes, and the handlers that fill
// them from a track and store them back. The overlay binds to the properties; which
// track is edited is the list's selected index, read when the overlay opens and read
// again at Save.
//
// The boxes behave like numeric up-down boxes: they always hold a number inside their
// range (a value from outside is clamped). The volume box shows a tenth of a decibel, the
// others whole numbers; the volume box keeps the volume exactly as it is until the user
// changes it, so opening a -6.27 dB track and saving it stores -6.27 again, although the
// box shows -6.3.
class TrackPropertiesEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(double volumeShown READ volumeShown NOTIFY volumeChanged)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(bool onlyNight READ onlyNight WRITE setOnlyNight NOTIFY onlyNightChanged)
    Q_PROPERTY(int minHour READ minHour WRITE setMinHour NOTIFY minHourChanged)
    Q_PROPERTY(int maxHour READ maxHour WRITE setMaxHour NOTIFY maxHourChanged)
    Q_PROPERTY(bool hoursEnabled READ hoursEnabled NOTIFY hoursEnabledChanged)
    // The technical facts of the track, a line each, for the overlay's "Details" (TrackDetails).
    Q_PROPERTY(QString details READ details NOTIFY detailsChanged)
    // The boxes' ranges.
    Q_PROPERTY(int volumeFrom READ volumeFrom CONSTANT)
    Q_PROPERTY(int volumeTo READ volumeTo CONSTANT)
    Q_PROPERTY(int lengthFrom READ lengthFrom CONSTANT)
    Q_PROPERTY(int lengthTo READ lengthTo CONSTANT)
    Q_PROPERTY(int hourFrom READ hourFrom CONSTANT)
    Q_PROPERTY(int hourTo READ hourTo CONSTANT)
public:
    static constexpr int kMinVolume = -20;
    static constexpr int kMaxVolume = 20;
    static constexpr int kMinLength = 1;
    static constexpr int kMaxLength = 10000;
    static constexpr int kMinHour = 0;
    static constexpr int kMaxHour = 23;

    explicit TrackPropertiesEditor(StationListModel& list, QObject* parent = nullptr);

    // Where changes to the tracks go so that Ctrl+Z can take them back; without it they
    // are stored straight into the list.
    void SetUndo(ListUndo* undo) { undo_ = undo; }

    int volumeFrom() const { return kMinVolume; }
    int volumeTo() const { return kMaxVolume; }
    int lengthFrom() const { return kMinLength; }
    int lengthTo() const { return kMaxLength; }
    int hourFrom() const { return kMinHour; }
    int hourTo() const { return kMaxHour; }

    QString name() const { return name_; }
    void setName(const QString& name);
    double volume() const { return volume_; }
    void setVolume(double volume);
    double volumeShown() const;
    int length() const { return length_; }
    void setLength(int seconds);
    bool onlyNight() const { return onlyNight_; }
    void setOnlyNight(bool onlyNight);
    int minHour() const { return minHour_; }
    void setMinHour(int hour);
    int maxHour() const { return maxHour_; }
    void setMaxHour(int hour);
    bool hoursEnabled() const { return hoursEnabled_; }
    QString details() const { return details_; }
    // Showing the overlay enables all of its controls, hiding it disables them.
    void setHoursEnabled(bool enabled);

    // Fills the boxes from the track at `selected`. False (and nothing changed) when no
    // track is selected; the caller then leaves the overlay hidden.
    bool Open(int selected);

    // Tag "0" is Save: the boxes go back into the track at `selected`, if there is one.
    // Any other tag (Cancel is "1") drops the edit. The caller hides the overlay either way.
    void Close(const QString& tag, int selected);

    // The night check box's handlers: while it is ticked the hours do not count.
    void NightChecked() { setHoursEnabled(false); }
    void NightUnchecked() { setHoursEnabled(true); }

    // Gives every track the volume of the track at `selected`; nothing without a selection.
    void CopyVolumeToAll(int selected);

signals:
    void nameChanged();
    void volumeChanged();
    void lengthChanged();
    void onlyNightChanged();
    void minHourChanged();
    void maxHourChanged();
    void hoursEnabledChanged();
    void detailsChanged();

private:
    bool IsTrack(int position) const;

    void Store(const std::vector<std::pair<int, ListEntry>>& records);

    StationListModel& list_;
    ListUndo* undo_ = nullptr;
    // The boxes' values before any track was opened.
    QString name_;
    double volume_ = 0.0;
    int length_ = kMinLength;
    bool onlyNight_ = false;
    int minHour_ = 0;
    int maxHour_ = 0;
    bool hoursEnabled_ = true;
    QString details_;
};
