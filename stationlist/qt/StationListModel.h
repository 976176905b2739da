#pragma once

#include "stationlist/core/ListEntry.h"
#include "stationlist/core/NumberText.h"

#include <QAbstractListModel>
#include <vector>

// The station list: the ordered tracks the window shows, saves and packages.
// It changes in exactly three ways: append at the end, remove at a position, and store
// a record at a position (which redraws that row).
class StationListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        VolumeRole,
        DurationRole,
        ConditionRRole,
        TooltipRole,
        FileNameRole,
        ConditionRole,
        UnavailableRole, // true for a track whose file could not be used (dimmed in the list)
    };
    Q_ENUM(Role)

    explicit StationListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(entries_.size()); }
    const std::vector<ListEntry>& entries() const { return entries_; }
    const ListEntry& at(int position) const { return entries_.at(static_cast<std::size_t>(position)); }

    void Append(ListEntry entry);
    void RemoveAt(int position);
    void StoreAt(int position, ListEntry entry);

signals:
    void countChanged();

private:
    std::vector<ListEntry> entries_;
};

// The number symbols of the system locale, for the Qt-free core.
NumberSymbols SystemNumberSymbols();

// Text shown for a volume in the list: the locale's shortest round-trip form.
QString VolumeText(float volume);
