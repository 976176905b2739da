#include "stationlist/qt/TrackPropertiesEditor.h"

#include "stationlist/qt/ListUndo.h"
#include "stationlist/qt/StationListModel.h"

#include <algorithm>
#include <cmath>

namespace {

// An hour box fed from a condition piece. A piece that is no whole number (only a
// hand-edited list file holds one) gives the box's end of the whole-day range, so an
// unreadable condition opens as 0 to 23 and Save turns it into a valid one.
int HourFromPiece(const std::string& piece, int fallback) {
    const auto hour = ParseInt32(piece, SystemNumberSymbols());
    if (!hour) {
        return fallback;
    }
    return std::clamp(*hour, TrackPropertiesEditor::kMinHour, TrackPropertiesEditor::kMaxHour);
}

} // namespace

TrackPropertiesEditor::TrackPropertiesEditor(StationListModel& list, QObject* parent)
    : QObject(parent), list_(list) {}

void TrackPropertiesEditor::setName(const QString& name) {
    if (name_ != name) {
        name_ = name;
        emit nameChanged();
    }
}

void TrackPropertiesEditor::setVolume(double volume) {
    if (std::isnan(volume)) {
        volume = 0.0;
    }
    volume = std::clamp(volume, double(kMinVolume), double(kMaxVolume));
    if (volume_ != volume) {
        volume_ = volume;
        emit volumeChanged();
    }
}

double TrackPropertiesEditor::volumeShown() const {
    // To a tenth, half away from zero.
    return static_cast<double>(std::lround(volume_ * 10.0)) / 10.0;
}

void TrackPropertiesEditor::setLength(int seconds) {
    seconds = std::clamp(seconds, kMinLength, kMaxLength);
    if (length_ != seconds) {
        length_ = seconds;
        emit lengthChanged();
    }
}

void TrackPropertiesEditor::setOnlyNight(bool onlyNight) {
    if (onlyNight_ == onlyNight) {
        return;
    }
    onlyNight_ = onlyNight;
    emit onlyNightChanged();
    // A check box reports every change of its state, whether the user or Open made it.
    if (onlyNight) {
        NightChecked();
    } else {
        NightUnchecked();
    }
}

void TrackPropertiesEditor::setMinHour(int hour) {
    hour = std::clamp(hour, kMinHour, kMaxHour);
    if (minHour_ != hour) {
        minHour_ = hour;
        emit minHourChanged();
    }
}

void TrackPropertiesEditor::setMaxHour(int hour) {
    hour = std::clamp(hour, kMinHour, kMaxHour);
    if (maxHour_ != hour) {
        maxHour_ = hour;
        emit maxHourChanged();
    }
}

void TrackPropertiesEditor::setHoursEnabled(bool enabled) {
    if (hoursEnabled_ != enabled) {
        hoursEnabled_ = enabled;
        emit hoursEnabledChanged();
    }
}

bool TrackPropertiesEditor::IsTrack(int position) const {
    return position >= 0 && position < list_.count();
}

bool TrackPropertiesEditor::Open(int selected) {
    if (!IsTrack(selected)) {
        return false;
    }
    const ListEntry& track = list_.at(selected);
    setName(QString::fromStdString(track.Name));
    setVolume(track.Volume);
    setLength(track.Duration);
    if (track.Condition == kNightCondition) {
        // The hour boxes keep whatever they held before.
        setOnlyNight(true);
    } else {
        setOnlyNight(false);
        const auto pieces = SplitCondition(track.Condition);
        setMinHour(HourFromPiece(pieces[0], kMinHour));
        setMaxHour(pieces.size() > 1 ? HourFromPiece(pieces[1], kMaxHour) : kMaxHour);
    }
    // Showing the overlay enables every control in it, the hour boxes too, even when
    // the night box was just ticked; toggling the box disables them again.
    setHoursEnabled(true);
    const QString details = QString::fromStdString(TrackDetails(track, SystemNumberSymbols()));
    if (details_ != details) {
        details_ = details;
        emit detailsChanged();
    }
    return true;
}

void TrackPropertiesEditor::Close(const QString& tag, int selected) {
    if (tag != QLatin1String("0") || !IsTrack(selected)) {
        return;
    }
    // FileName and Tooltip stay: the tooltip keeps the name the track was added with.
    ListEntry track = list_.at(selected);
    track.Name = name_.toStdString();
    track.Volume = static_cast<float>(volume_);
    track.VolumeProposed = false; // what the user saved is theirs, even the default
    track.Duration = length_;
    // The user has set both numbers now: a text the list file held for one is gone.
    track.Kept.volume.reset();
    track.Kept.duration.reset();
    track.Condition =
        onlyNight_ ? std::string(kNightCondition) : std::to_string(minHour_) + "-" + std::to_string(maxHour_);
    track.ConditionR = TextCond(track.Condition);
    std::vector<std::pair<int, ListEntry>> records;
    records.emplace_back(selected, std::move(track));
    Store(records);
}

void TrackPropertiesEditor::Store(const std::vector<std::pair<int, ListEntry>>& records) {
    if (undo_) {
        undo_->Change(records);
        return;
    }
    for (const auto& [position, record] : records) {
        list_.StoreAt(position, record);
    }
}

void TrackPropertiesEditor::CopyVolumeToAll(int selected) {
    if (!IsTrack(selected)) {
        return;
    }
    if (list_.at(selected).Kept.volume) {
        return; // the list file's volume of that track is no number to copy
    }
    const float volume = list_.at(selected).Volume;
    std::vector<std::pair<int, ListEntry>> records;
    for (int position = 0; position < list_.count(); ++position) {
        ListEntry track = list_.at(position);
        track.Volume = volume;
        track.VolumeProposed = false;
        track.Kept.volume.reset();
        records.emplace_back(position, std::move(track));
    }
    Store(records);
}
