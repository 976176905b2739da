/*
 * Keeps the station list as a vector of ListEntry records and shows it to Qt views as a flat list
 * model: data() turns a record into a value per role, and the changing methods alter the vector
 * between Qt's begin/end notifications so views stay in step. Each change of the row count emits
 * countChanged, and every change except a move emits summaryChanged, which refreshes the status
 * text and the Legacy limit flag. Tracks still being checked are found by their nonzero Checking
 * id. The free functions at the end format numbers and lengths with the locale.
 */
#include "stationlist/qt/StationListModel.h"

#include "package/PackageType.h"

#include <QLocale>
#include <algorithm>

StationListModel::StationListModel(QObject* parent) : QAbstractListModel(parent) {}

int StationListModel::rowCount(const QModelIndex& parent) const {
    // In a flat list only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : count();
}

QVariant StationListModel::data(const QModelIndex& index, int role) const {
    // Indexes from another model, out of range, or with a parent are rejected, so the row can
    // index entries_ directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ListEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    const bool tooltip =
        role == Qt::ToolTipRole || role == SummaryRole || role == MeasuringSummaryRole || role == TooltipRole;
    // While Checking is nonzero, the four summary and tooltip roles all return the same
    // placeholder; the other roles still answer from the record.
    if (tooltip && entry.Checking != 0) {
        return QStringLiteral("Checking\u2026"); // nothing is known of its file yet
    }
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return QString::fromStdString(entry.Name);
    case VolumeRole:
        // A volume the list file holds as unreadable text shows that text.
        return entry.Kept.volume ? QString::fromStdString(*entry.Kept.volume) : VolumeText(entry.Volume);
    case DurationRole:
        return entry.Duration;
    case ConditionRRole:
        return QString::fromStdString(entry.ConditionR);
    case Qt::ToolTipRole:
    case SummaryRole:
        return QString::fromStdString(TrackSummary(entry, SystemNumberSymbols()));
    case MeasuringSummaryRole:
        return QString::fromStdString(TrackSummary(entry, SystemNumberSymbols(), true));
    case TooltipRole:
        return QString::fromStdString(TrackTooltip(entry, SystemNumberSymbols()));
    case FileNameRole:
        return QString::fromStdString(entry.FileName);
    case ConditionRole:
        return QString::fromStdString(entry.Condition);
    case UnavailableRole:
        return !entry.Unavailable.empty();
    case CheckingRole:
        return entry.Checking != 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> StationListModel::roleNames() const {
    // This replaces the base class's names entirely, so Qt's display and tooltip roles get no name
    // here.
    return {
        {NameRole, "name"},           {VolumeRole, "volume"},
        {DurationRole, "duration"},   {ConditionRRole, "conditionR"},
        {TooltipRole, "tooltip"},     {FileNameRole, "fileName"},
        {ConditionRole, "condition"}, {UnavailableRole, "unavailable"},
        {SummaryRole, "summary"},     {MeasuringSummaryRole, "measuringSummary"},
        {CheckingRole, "checking"},
    };
}

void StationListModel::Append(ListEntry entry) {
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(std::move(entry));
    endInsertRows();
    emit countChanged();
    emit summaryChanged();
}

void StationListModel::Append(std::vector<ListEntry> entries) {
    // The early return matters because beginInsertRows with last = first - 1 would announce an
    // invalid range.
    if (entries.empty()) {
        return;
    }
    const int first = count();
    // For example, 3 entries appended to a list of 5 announce rows 5 to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(entries.size()) - 1);
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    endInsertRows();
    emit countChanged();
    emit summaryChanged();
}

void StationListModel::InsertAt(int position, ListEntry entry) {
    // Out-of-range positions are clamped rather than refused: -2 inserts at the front, and count()
    // + 4 appends.
    position = std::clamp(position, 0, count());
    beginInsertRows(QModelIndex(), position, position);
    entries_.insert(entries_.begin() + position, std::move(entry));
    endInsertRows();
    emit countChanged();
    emit summaryChanged();
}

void StationListModel::Move(int first, int count, int destination) {
    if (first < 0 || count <= 0 || first + count > this->count()) {
        return;
    }
    // The destination is clamped so the block still fits: 2 rows in a list of 5 can start at 3 at
    // most.
    destination = std::clamp(destination, 0, this->count() - count);
    if (destination == first) {
        return;
    }
    // Qt counts the destination in the list before the move.
    const int qtDestination = destination > first ? destination + count : destination;
    beginMoveRows(QModelIndex(), first, first + count - 1, QModelIndex(), qtDestination);
    const auto begin = entries_.begin();
    // Moving up rotates the block to the front of [destination, first + count); moving down
    // rotates the rows after the block to before it within [first, destination + count).
    if (destination < first) {
        std::rotate(begin + destination, begin + first, begin + first + count);
    } else {
        std::rotate(begin + first, begin + first + count, begin + destination + count);
    }
    endMoveRows();
}

QString StationListModel::statusText() const {
    // The sum is kept in long long, and a negative duration counts as zero, so it can't lower the
    // total.
    long long seconds = 0;
    for (const ListEntry& entry : entries_) {
        seconds += std::max<std::int32_t>(entry.Duration, 0);
    }
    const int tracks = count();
    return QStringLiteral("%1 %2 \u00B7 %3")
        .arg(tracks)
        .arg(tracks == 1 ? QStringLiteral("track") : QStringLiteral("tracks"))
        .arg(LengthText(seconds));
}

bool StationListModel::overLegacyLimit() const {
    return count() > TrackLimit(PackageType::Legacy);
}

void StationListModel::RemoveAt(int position) {
    if (position < 0 || position >= count()) {
        return;
    }
    beginRemoveRows(QModelIndex(), position, position);
    entries_.erase(entries_.begin() + position);
    endRemoveRows();
    emit countChanged();
    emit summaryChanged();
}

void StationListModel::StoreAt(int position, ListEntry entry) {
    // Unlike InsertAt, an out-of-range position is ignored here, not clamped.
    if (position < 0 || position >= count()) {
        return;
    }
    entries_[static_cast<std::size_t>(position)] = std::move(entry);
    // Only the one row is signalled, and with no roles given, so views refresh every role.
    const QModelIndex changed = index(position);
    emit dataChanged(changed, changed);
    emit summaryChanged();
}

void StationListModel::FillIn(int position, ListEntry entry) {
    if (position < 0 || position >= count()) {
        return;
    }
    entries_[static_cast<std::size_t>(position)] = std::move(entry);
    const QModelIndex changed = index(position);
    // The roles name it: whoever saves on the user's edits can tell this one apart.
    QList<int> roles = roleNames().keys();
    // Display and tooltip roles are added by hand because roleNames lists only the custom roles.
    roles.append(Qt::DisplayRole);
    roles.append(Qt::ToolTipRole);
    emit dataChanged(changed, changed, roles);
    emit summaryChanged();
    // checked comes after dataChanged, so a listener already sees the filled-in record at that
    // row.
    emit checked(position);
}

int StationListModel::RowOfCheck(std::uint64_t id) const {
    // Zero marks a track that is not being checked, so it never matches; otherwise the first track
    // with that id wins.
    if (id == 0) {
        return -1;
    }
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const ListEntry& entry) { return entry.Checking == id; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

int StationListModel::CheckingCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const ListEntry& entry) { return entry.Checking != 0; }));
}

NumberSymbols SystemNumberSymbols() {
    // A default QLocale is the application's default locale, which is the system one unless it was
    // set otherwise.
    const QLocale locale;
    return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString(),
            locale.negativeSign().toStdString(), locale.positiveSign().toStdString()};
}

QString LengthText(long long seconds) {
    return QString::fromStdString(ClockText(seconds));
}

QString VolumeText(float volume) {
    return QString::fromStdString(FormatFloat(volume, SystemNumberSymbols()));
}
