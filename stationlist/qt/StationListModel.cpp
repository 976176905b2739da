#include "stationlist/qt/StationListModel.h"

#include <QLocale>

StationListModel::StationListModel(QObject* parent) : QAbstractListModel(parent) {}

int StationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant StationListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ListEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return QString::fromStdString(entry.Name);
    case VolumeRole:
        return VolumeText(entry.Volume);
    case DurationRole:
        return entry.Duration;
    case ConditionRRole:
        return QString::fromStdString(entry.ConditionR);
    case Qt::ToolTipRole:
    case TooltipRole:
        return QString::fromStdString(TrackTooltip(entry, SystemNumberSymbols()));
    case FileNameRole:
        return QString::fromStdString(entry.FileName);
    case ConditionRole:
        return QString::fromStdString(entry.Condition);
    default:
        return {};
    }
}

QHash<int, QByteArray> StationListModel::roleNames() const {
    return {
        {NameRole, "name"},           {VolumeRole, "volume"},
        {DurationRole, "duration"},   {ConditionRRole, "conditionR"},
        {TooltipRole, "tooltip"},     {FileNameRole, "fileName"},
        {ConditionRole, "condition"},
    };
}

void StationListModel::Append(ListEntry entry) {
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(std::move(entry));
    endInsertRows();
    emit countChanged();
}

void StationListModel::RemoveAt(int position) {
    if (position < 0 || position >= count()) {
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    entries_.erase(entries_.begin() + position);
    endRemoveRows();
    emit countChanged();
}

void StationListModel::StoreAt(int position, ListEntry entry) {
    if (position < 0 || position >= count()) {
        return;
    }
    entries_[static_cast<std::size_t>(position)] = std::move(entry);
    const QModelIndex changed = index(position);
    emit dataChanged(changed, changed);
}

NumberSymbols SystemNumberSymbols() {
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString(),
            locale.negativeSign().toStdString(), locale.positiveSign().toStdString()};
}

QString VolumeText(float volume) {
    return QString::fromStdString(FormatFloat(volume, SystemNumberSymbols()));
}
