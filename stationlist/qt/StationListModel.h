#pragma once

#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"
#include "stationlist/core/StationListFile.h"

#include <QAbstractListModel>
#include <vector>

// The station list: the ordered tracks the window shows, saves and packages.
// It changes by appending at the end, inserting or removing at a position, moving a run
// of rows, and storing a record at a position (which redraws that row).
class StationListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // "12 tracks · 47:10": how many tracks and their total length, for the status line.
    Q_PROPERTY(QString statusText READ statusText NOTIFY summaryChanged)
    // More tracks than a Legacy package takes.
    Q_PROPERTY(bool overLegacyLimit READ overLegacyLimit NOTIFY summaryChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        VolumeRole,
        DurationRole,
        ConditionRRole,
        TooltipRole, // the technical lines: the name it was added with, the WEM header, the loudness
        FileNameRole,
        ConditionRole,
        UnavailableRole,      // true for a track whose file could not be used (dimmed in the list)
        SummaryRole,          // the row's tooltip: "Mono · 48 kHz · 3:04 · −14.2 LUFS" (TrackSummary)
        MeasuringSummaryRole, // the same while the loudness is being measured
        CheckingRole,         // true while the track's file is still being checked after loading
    };
    Q_ENUM(Role)

    explicit StationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<ListEntry>& entries() const { return entries_; }
    const ListEntry& at(int position) const { return entries_.at(static_cast<std::size_t>(position)); }
    // What the list file held around the tracks that this version does not use.
    const KeptListContent& kept() const { return kept_; }
    void SetKept(KeptListContent kept) { kept_ = std::move(kept); }

    QString statusText() const;
    bool overLegacyLimit() const;

    void Append(ListEntry entry);
    // Appends several at once (a view lays them out once).
    void Append(std::vector<ListEntry> entries);
    void InsertAt(int position, ListEntry entry);
    void RemoveAt(int position);
    void StoreAt(int position, ListEntry entry);
    // Stores the checked record of a track that was still being checked. Not the user's
    // change: the row is redrawn, but `checked` comes instead of an edit's dataChanged.
    void FillIn(int position, ListEntry entry);
    // The row of the track still being checked under `id` (ListEntry::Checking), or -1.
    int RowOfCheck(std::uint64_t id) const;
    // How many tracks are still being checked.
    int CheckingCount() const;
    // Moves `count` rows starting at `first` so that they start at `destination` in the
    // list as it is afterwards.
    void Move(int first, int count, int destination);

signals:
    void countChanged();
    void summaryChanged();
    // The row a check filled in (FillIn); a view redraws it through dataChanged as well.
    void checked(int row);

private:
    std::vector<ListEntry> entries_;
    KeptListContent kept_;
};

// The number symbols of the system locale, for the Qt-free core.
NumberSymbols SystemNumberSymbols();

// "0:05", "47:10", "1:02:03".
QString LengthText(long long seconds);

// Text shown for a volume in the list: the locale's shortest round-trip form.
QString VolumeText(float volume);
