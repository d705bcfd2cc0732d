/*
 * Owns a tree of records and presents it to Qt views as an item model. A level is held twice: an
 * owning vector in full order, where slot_ is a record's place, and a list of the shown records,
 * where row_ is the place a view knows and -1 means filtered out. Changes edit the owning vector
 * and then call rebuildRows, which derives slots and rows anew, between the begin and end signals
 * Qt needs. Loading can be split: Prepare adopts, filters and orders a batch ahead, and
 * insertPrepared takes it over or falls back to insert. The per-level path index is built by
 * findByPath on first use and then kept up or dropped by the other methods.
 */
#include "ui/ContainerModel.h"
#include "ui/WindowText.h"

#include "ui/RecordReaper.h"
#include "core/TextHelpers.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QMimeData>
#include <QTime>
#include <algorithm>

namespace ui {

namespace {

// Beyond this many separate runs a removal resets the model: per-run signals cost each view
// a pass over its items.
constexpr size_t kMaxRemovalRuns = 64;

// A date QDate rejects is still shown, from its raw parts: day 0, month 0, year 2024 gives
// "0.0.2024".
QString defaultDateText(const ContainerDate& d)
{
    const QDate date(d.year, d.month, d.day);
    if (date.isValid()) return QLocale().toString(date, QLocale::ShortFormat);
    return QStringLiteral("%1.%2.%3").arg(d.day).arg(d.month).arg(d.year);
}

// Pads each part to two digits, so 9, 5 and 3 give "09:05:03".
QString defaultTimeText(const ContainerTime& t)
{
    return QStringLiteral("%1:%2:%3")
        .arg(t.hours, 2, 10, QLatin1Char('0'))
        .arg(t.minutes, 2, 10, QLatin1Char('0'))
        .arg(t.seconds, 2, 10, QLatin1Char('0'));
}


QString numberText(uint64_t value, bool grouped)
{
    return grouped ? QString::fromStdString(core::FormatThousands(value)) : QString::number(value);
}

}  // namespace

ContainerModel::ContainerModel(ui::Container* owner, QObject* parent) : QAbstractItemModel(parent), owner_(owner) {}

// Handing over the top level is enough: deeper records are owned by their parents' child vectors
// and go along.
ContainerModel::~ContainerModel() { FreeRecordsLater(std::move(top_)); }

// For a parent without an entry this creates an empty one. The reference lasts until that parent's
// entry is erased, which rebuildRows does when the level has become empty.
std::vector<ItemRecord*>& ContainerModel::rowsOf(const ItemRecord* parent)
{
    return parent ? childRows_[parent] : topRows_;
}

// A const lookup must not add an entry, so a parent without rows gets one shared empty vector.
const std::vector<ItemRecord*>& ContainerModel::rowsOf(const ItemRecord* parent) const
{
    static const std::vector<ItemRecord*> none;
    if (!parent) return topRows_;
    auto it = childRows_.find(parent);
    return it == childRows_.end() ? none : it->second;
}

const std::vector<std::unique_ptr<ItemRecord>>& ContainerModel::siblings(const ItemRecord* parent) const
{
    return parent ? parent->children() : top_;
}

// True when neither the parent nor an ancestor of it is filtered out; the top level (null) is
// always reachable. Changes below a hidden record are made without row signals, since views have
// no index to attach them to.
bool ContainerModel::reachable(const ItemRecord* parent) const
{
    for (const ItemRecord* p = parent; p; p = p->ParentRecord)
        if (p->row_ < 0) return false;
    return true;
}

// The parent must be shown: with row_ at -1 the index would be invalid, and Qt would read it as
// the top level. Callers check reachable or row_ first.
QModelIndex ContainerModel::parentIndex(const ItemRecord* parent) const
{
    return parent ? createIndex(parent->row_, 0, const_cast<ItemRecord*>(parent)) : QModelIndex();
}

// The index carries the record's pointer, which is how parent, data and flags get back to the
// record. Children hang under column 0 alone, as Qt's tree views expect.
QModelIndex ContainerModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return {};
    const auto& rows = rowsOf(recordAt(parent));
    if (row < 0 || size_t(row) >= rows.size() || column < 0 || column >= columnCount()) return {};
    return createIndex(row, column, rows[size_t(row)]);
}

QModelIndex ContainerModel::parent(const QModelIndex& child) const
{
    const ItemRecord* r = recordAt(child);
    if (!r || !r->ParentRecord || r->ParentRecord->row_ < 0) return {};
    return parentIndex(r->ParentRecord);
}

// Counts shown records only, so a parent whose children are all filtered out reports 0 although it
// owns some.
int ContainerModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    const ItemRecord* r = recordAt(parent);
    if (r && !r->hasChildren()) return 0;
    return int(rowsOf(r).size());
}

int ContainerModel::columnCount(const QModelIndex&) const { return 1 + int(columns_.size()); }

// Invalid for a record of another container, a filtered one, or one below a filtered ancestor.
QModelIndex ContainerModel::indexOf(const ItemRecord* record, int column) const
{
    if (!record || record->Container != owner_ || record->row_ < 0 || !reachable(record->ParentRecord)) return {};
    if (column < 0 || column >= columnCount()) return {};
    return createIndex(record->row_, column, const_cast<ItemRecord*>(record));
}

// An icon column answers the decoration role and leaves its text empty; the other fields answer as
// text and give no decoration.
QVariant ContainerModel::fieldData(const ItemRecord& r, const ColumnSpec& column, int role) const
{
    if (role == Qt::TextAlignmentRole) return int(column.alignment);
    if (role == Qt::DecorationRole)
        return column.field == ColumnField::Icon && !r.Icon.isNull() ? QVariant(r.Icon) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (column.field) {
    case ColumnField::DisplayText: return r.displayText();
    case ColumnField::Icon: return {};
    case ColumnField::Size: return numberText(r.Size, column.grouped);
    case ColumnField::FreeBytes: return numberText(r.extraOrEmpty().FreeBytes, column.grouped);
    case ColumnField::Date: return dateText_ ? dateText_(r.date()) : defaultDateText(r.date());
    case ColumnField::Time: return timeText_ ? timeText_(r.time()) : defaultTimeText(r.time());
    case ColumnField::AttrText: return DecodedName(r.attributeText());
    case ColumnField::FileName: return ShownName(r.FileName);
    }
    return {};
}

// Column 0 is the record's own label and columns_ starts at column 1, hence the offset of one.
// AttrRole is answered before the column is looked at, so a delegate sees the same emphasis in
// each cell of a row.
QVariant ContainerModel::data(const QModelIndex& index, int role) const
{
    const ItemRecord* r = recordAt(index);
    if (!r) return {};
    if (role == AttrRole) return r->Attr;
    if (index.column() > 0) return fieldData(*r, columns_[size_t(index.column() - 1)], role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return r->displayText();
    case Qt::DecorationRole: return decorated_ && !r->Icon.isNull() ? QVariant(r->Icon) : QVariant();
    default: return {};
    }
}

// Section 0, the label column, has no title here; section 1 is columns_[0].
QVariant ContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section <= 0 || size_t(section) > columns_.size()) return {};
    const ColumnSpec& c = columns_[size_t(section - 1)];
    if (role == Qt::DisplayRole) return c.title;
    if (role == Qt::TextAlignmentRole) return int(c.titleAlignment);
    return {};
}

Qt::ItemFlags ContainerModel::flags(const QModelIndex& index) const
{
    const ItemRecord* r = recordAt(index);
    // The invalid index stands for the container's empty area, which accepts drops too.
    if (!r) return Qt::ItemIsDropEnabled;
    // A tree view's layout asks row after row: fetch the records ahead, or each one would be a
    // cache miss (a million of them per pane on a big listing).
    const size_t row = size_t(index.row());
    // The pointer comparison confirms that the index belongs to the top level; a child's row
    // number would otherwise pick an unrelated top record to fetch ahead.
    if (constexpr size_t ahead = 32; row + ahead < topRows_.size() && topRows_[row] == r)
        __builtin_prefetch(topRows_[row + ahead]);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Spares the view from asking each row for children.
    if (flat_) f |= Qt::ItemNeverHasChildren;
    const bool columnEditable = index.column() == 0 || columns_[size_t(index.column() - 1)].editable;
    if (columnEditable && !(r->Attr & Emphasis::ReadOnlyText)) f |= Qt::ItemIsEditable;
    return f;
}

// The same strings as UriListMimeType and RecordsMimeType in ContainerMime.h; they have to stay
// equal.
QStringList ContainerModel::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("application/x-vandrel-records")};
}

// Views pass one index per selected cell, so a row with three columns arrives three times and is
// taken once. Without a builder the result is null and Qt starts no drag.
QMimeData* ContainerModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<ItemRecord*> records;
    std::unordered_set<const ItemRecord*> seen;
    for (const QModelIndex& i : indexes)
        if (ItemRecord* r = recordAt(i); r && seen.insert(r).second) records.push_back(r);
    // Selection order depends on how the user clicked, so the records are put in container order.
    // Slots count within one level; records of different levels with equal slots keep the order
    // they came in.
    std::stable_sort(records.begin(), records.end(),
                     [](const ItemRecord* a, const ItemRecord* b) { return a->slot_ < b->slot_; });
    return mimeBuilder_ ? mimeBuilder_(records) : nullptr;
}

Qt::DropActions ContainerModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions ContainerModel::supportedDropActions() const { return supportedDragActions(); }

// Must run after any change to a level's order, members or Filtered flags, as it reads all three.
// For A, B, C with B filtered the slots are 0, 1, 2 and the rows 0, -1, 1. An emptied child level
// loses its entry in childRows_, so references from rowsOf to it must not be used afterwards.
void ContainerModel::rebuildRows(ItemRecord* parent)
{
    Owned& level = ownedOf(parent);
    if (parent && level.empty()) {
        childRows_.erase(parent);
        return;
    }
    std::vector<ItemRecord*>& rows = rowsOf(parent);
    rows.clear();
    rows.reserve(level.size());
    for (size_t i = 0; i < level.size(); ++i) {
        ItemRecord* r = level[i].get();
        r->slot_ = uint32_t(i);
        if (r->Attr & Emphasis::Filtered) {
            r->row_ = -1;
        } else {
            r->row_ = int32_t(rows.size());
            rows.push_back(r);
        }
    }
}

void ContainerModel::applyFilter(ItemRecord* record) const { ApplyFilter(*record, filter_); }

// The filter returns true for records to show, and an empty filter shows them all. Only the flag
// changes here; rows follow at the next rebuildRows.
void ContainerModel::ApplyFilter(ItemRecord& record, const Filter& filter)
{
    if (filter && !filter(record))
        record.Attr |= Emphasis::Filtered;
    else
        record.Attr &= ~Emphasis::Filtered;
}

// Ties a record and its whole subtree to this model, counting each in total_. The record's own
// slot and row are left to the caller, which knows the level it goes into.
void ContainerModel::adopt(ItemRecord* record, ItemRecord* parent)
{
    record->Container = owner_;
    record->ParentRecord = parent;
    if (!pathIndex_.empty()) indexRecord(record, parent);
    longestText_ = std::max(longestText_, record->displayTextLength());
    applyFilter(record);
    ++total_;
    if (!record->hasChildren()) return;
    // The children's filter flags have to be set before rebuildRows numbers them.
    for (auto& child : record->extra_->Children) adopt(child.get(), record);
    record->extra_->LastChild = record->extra_->Children.back().get();
    rebuildRows(record);
}

// Adds a batch to one end of a level. `ordered` is the caller's word that the batch is already in
// the comparator's order, which saves the sort. In a sorted level the batch is first announced as
// one block at the end, then merged in as a layout change: B and C added to A, D are inserted as
// rows 2 and 3 and then moved to give A, B, C, D. This costs one insert signal instead of one for
// each gap.
void ContainerModel::insert(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent, Position where,
                            bool ordered)
{
    records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
    if (records.empty()) return;
    size_t visibleNew = 0;
    for (auto& r : records) {
        adopt(r.get(), parent);
        visibleNew += !(r->Attr & Emphasis::Filtered);
    }
    if (parent) parent->extra().LastChild = records.back().get();

    Owned& level = ownedOf(parent);
    const auto less = [this](const std::unique_ptr<ItemRecord>& a, const std::unique_ptr<ItemRecord>& b) {
        return comparator_(*a, *b);
    };
    // Taken before the insertion, while the level still holds only the old records.
    const bool merge = comparator_ && !level.empty();
    if (merge && records.size() == 1) {
        insertOneSorted(std::move(records.front()), parent, where);
        return;
    }
    // The keyed order is tried first; if it gives no usable permutation, OrderRecords leaves the
    // batch as it was and the comparator sorts it.
    if (comparator_ && !ordered && !(keyed_ && OrderRecords(records, keyed_)))
        std::stable_sort(records.begin(), records.end(), less);

    const bool signal = reachable(parent);
    const int firstRow = where == Position::First ? 0 : int(rowsOf(parent).size());
    const size_t k = records.size();
    // Only shown records are announced: five new ones with two filtered span three rows. Qt does
    // not allow an empty range, so a batch with nothing to show sends no signal.
    if (signal && visibleNew) beginInsertRows(parentIndex(parent), firstRow, firstRow + int(visibleNew) - 1);
    level.insert(where == Position::First ? level.begin() : level.end(), std::make_move_iterator(records.begin()),
                 std::make_move_iterator(records.end()));
    rebuildRows(parent);
    if (signal && visibleNew) endInsertRows();

    if (merge) {
        relayout([&] {
            // The border between old and new records: k from the front or k from the back. Both
            // halves must already be sorted for the merge, which is stable, so a batch put first
            // stays ahead of its equals.
            const auto mid = where == Position::First ? level.begin() + std::ptrdiff_t(k) : level.end() - std::ptrdiff_t(k);
            std::inplace_merge(level.begin(), mid, level.end(), less);
            rebuildRows(parent);
        });
    }
}

// Does insert's work for a top-level batch without touching a model: owner, filter and filter
// generation come from `how`. The slots and rows it assigns start at 0, so the result fits an
// empty top level only.
ContainerModel::PreparedBatch ContainerModel::Prepare(std::vector<std::unique_ptr<ItemRecord>>& records,
                                                     const Adoption& how, const LevelOrder& order)
{
    PreparedBatch out;
    out.filterGeneration = how.filterGeneration;
    // What needs no order is done in the order the records were made, which is their order
    // in memory; in sorted order each record of a big listing would be a cache miss.
    for (const auto& record : records) {
        ItemRecord* r = record.get();
        // Null records and records with children need insert's full treatment. The batch returned
        // is not ready, which makes insertPrepared fall back to insert.
        if (!r || r->hasChildren()) return {};
        r->Container = how.owner;
        r->ParentRecord = nullptr;
        out.longestText = std::max(out.longestText, r->displayTextLength());
        ApplyFilter(*r, how.filter);
    }
    if (order) OrderRecords(records, order);
    out.rows.reserve(records.size());
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < records.size(); ++i) {
        // The second argument asks for the cache line for writing, since slot_ and row_ are stored
        // next.
        if (i + ahead < records.size()) __builtin_prefetch(records[i + ahead].get(), 1);
        ItemRecord* r = records[i].get();
        r->slot_ = uint32_t(i);
        r->row_ = (r->Attr & Emphasis::Filtered) ? -1 : int32_t(out.rows.size());
        if (r->row_ >= 0) out.rows.push_back(r);
    }
    out.ready = true;
    return out;
}

void ContainerModel::insertPrepared(std::vector<std::unique_ptr<ItemRecord>> records, PreparedBatch&& prepared,
                                    bool ordered)
{
    // The prepared numbering holds only if the top level is still empty, the filter has not
    // changed since, the batch is in order where an order is required, and it was prepared for
    // this container. Ownership is read from the first record alone, as Prepare gives the whole
    // batch one owner.
    const bool usable = prepared.ready && top_.empty() && prepared.filterGeneration == filterGeneration_ &&
                        (ordered || !comparator_) && !records.empty() && records.front()->Container == owner_;
    pathIndex_.erase(nullptr);  // a prepared batch is adopted ahead, past indexRecord
    if (!usable) {
        // Adopting again is harmless: insert sets owner, parent, filter flag and rows anew.
        insert(std::move(records), nullptr, Position::Last, ordered);
        return;
    }
    longestText_ = std::max(longestText_, prepared.longestText);
    total_ += records.size();
    const int visible = int(prepared.rows.size());
    if (visible) beginInsertRows({}, 0, visible - 1);
    top_ = std::move(records);
    topRows_ = std::move(prepared.rows);
    if (visible) endInsertRows();
}

// Expects a record that adopt has already filtered, and a level in the comparator's order, since
// the place is found by binary search.
void ContainerModel::insertOneSorted(std::unique_ptr<ItemRecord> record, ItemRecord* parent, Position where)
{
    Owned& level = ownedOf(parent);
    std::vector<ItemRecord*>& rows = rowsOf(parent);
    ItemRecord* r = record.get();
    // Equal keys: a record placed last goes after its equals, one placed first before them.
    const bool after = where == Position::Last;
    const auto slot = after ? std::upper_bound(level.begin(), level.end(), r,
                                               [this](const ItemRecord* v, const auto& e) { return comparator_(*v, *e); })
                            : std::lower_bound(level.begin(), level.end(), r,
                                               [this](const auto& e, const ItemRecord* v) { return comparator_(*e, *v); });
    const bool visible = !(r->Attr & Emphasis::Filtered);
    const bool signal = visible && reachable(parent);
    // The row follows from the slot (a second search over the rows alone may land elsewhere
    // when the level is not in the comparator's order): that of the next shown record.
    int row = int(rows.size());
    if (visible) {
        // Filtered records have no row and are skipped. With A in row 0, B filtered and C in row
        // 1, a record put between A and B takes row 1 from C. If no shown record follows, it goes
        // after the last row.
        for (auto it = slot; it != level.end(); ++it)
            if ((*it)->row_ >= 0) {
                row = (*it)->row_;
                break;
            }
    }
    if (signal) beginInsertRows(parentIndex(parent), row, row);
    level.insert(slot, std::move(record));
    rebuildRows(parent);
    if (signal) endInsertRows();
}

// Runs a reordering while keeping selections, the current item and expanded branches on their
// records. `reorder` may move records and renumber them but must not destroy any, as their
// pointers are used afterwards.
void ContainerModel::relayout(const std::function<void()>& reorder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in answer to it. The
    // records are noted now since the old row numbers mean nothing once the order has changed.
    const QModelIndexList before = persistentIndexList();
    std::vector<ItemRecord*> records;
    records.reserve(size_t(before.size()));
    for (const QModelIndex& i : before) records.push_back(recordAt(i));
    reorder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        ItemRecord* r = records[size_t(i)];
        // A record that has no row after the change gets an invalid index.
        after.push_back(r && r->row_ >= 0 ? createIndex(r->row_, before[i].column(), r) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Adds to an index that exists but never starts one; a level not yet looked up is indexed whole by
// findByPath.
void ContainerModel::indexRecord(ItemRecord* record, const ItemRecord* parent)
{
    const auto index = pathIndex_.find(parent);
    if (index != pathIndex_.end()) index->second.emplace(record->fullPath(), record);
}

// Searches the direct children of one parent, or the top level for null. The first call for a
// level indexes all its records, later ones are hash lookups. Several records may share a path,
// hence the multimap and the list returned.
std::vector<ItemRecord*> ContainerModel::findByPath(const ItemRecord* parent, const std::string& path)
{
    auto index = pathIndex_.find(parent);
    if (index == pathIndex_.end()) {
        index = pathIndex_.emplace(parent, std::unordered_multimap<std::string, ItemRecord*>()).first;
        const Owned& level = parent ? parent->children() : top_;
        index->second.reserve(level.size());
        for (const auto& r : level) index->second.emplace(r->fullPath(), r.get());
    }
    std::vector<ItemRecord*> found;
    const auto [from, to] = index->second.equal_range(path);
    // A record renamed in place since it was indexed is not taken for its former path.
    for (auto it = from; it != to; ++it)
        if (it->second->fullPath() == path) found.push_back(it->second);
    return found;
}

// Drops what the model remembers about a record and its descendants: shown rows, path indexes and
// the count. It frees nothing; the caller holds the records and disposes of them afterwards.
void ContainerModel::forgetSubtree(ItemRecord* record)
{
    for (auto& child : record->children()) forgetSubtree(child.get());
    childRows_.erase(record);
    pathIndex_.erase(record);
    if (!pathIndex_.empty()) {
        const auto index = pathIndex_.find(record->ParentRecord);
        if (index != pathIndex_.end()) {
            // Its path may have changed since it was indexed: look for the record, not the path.
            const std::string path = record->fullPath();
            auto at = index->second.find(path);
            while (at != index->second.end() && at->first == path && at->second != record) ++at;
            if (at != index->second.end() && at->second == record) {
                index->second.erase(at);
            } else {
                // Not found under its present path, the record may still be listed under a former
                // one. Dropping the level's index keeps a pointer to a dying record from staying
                // behind.
                pathIndex_.erase(index);  // rebuilt at the next lookup
            }
        }
    }
    --total_;
}

// Null entries, duplicates and records of other containers are ignored. The rest is grouped by
// parent so that each level is rewritten once, however many of its records go.
void ContainerModel::remove(const std::vector<ItemRecord*>& records)
{
    std::unordered_set<const ItemRecord*> all;
    for (ItemRecord* r : records)
        if (r && r->Container == owner_) all.insert(r);
    // A record inside another removed record goes with its ancestor.
    std::unordered_map<ItemRecord*, std::unordered_set<const ItemRecord*>> byParent;
    for (const ItemRecord* r : all) {
        bool covered = false;
        // Given a folder and a file inside it, only the folder is kept; the file's level will be
        // gone by the time its turn would come.
        for (const ItemRecord* p = r->ParentRecord; p && !covered; p = p->ParentRecord) covered = all.count(p) != 0;
        if (!covered) byParent[r->ParentRecord].insert(r);
    }
    for (auto& [parent, doomed] : byParent) removeFromLevel(parent, doomed);
}

void ContainerModel::removeFromLevel(ItemRecord* parent, const std::unordered_set<const ItemRecord*>& doomed)
{
    Owned& level = ownedOf(parent);
    const bool signal = reachable(parent);
    std::vector<std::pair<int, int>> runs;
    {
        const auto& rows = rowsOf(parent);
        // Collects neighbouring doomed rows into runs: rows 2, 3 and 7 give (2,3) and (7,7).
        // Filtered records have no row and appear in no run; takeDoomed removes them all the same.
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!doomed.count(rows[i])) continue;
            if (!runs.empty() && runs.back().second == int(i) - 1)
                runs.back().second = int(i);
            else
                runs.emplace_back(int(i), int(i));
        }
    }
    const bool reset = signal && runs.size() > kMaxRemovalRuns;
    Owned dying;
    const auto takeDoomed = [&] {
        // Stable, so the records that stay keep their order.
        auto keep = std::stable_partition(level.begin(), level.end(), [&](const auto& r) { return !doomed.count(r.get()); });
        for (auto it = keep; it != level.end(); ++it) forgetSubtree(it->get());
        dying.insert(dying.end(), std::make_move_iterator(keep), std::make_move_iterator(level.end()));
        level.erase(keep, level.end());
        rebuildRows(parent);
    };
    if (reset) {
        beginResetModel();
        takeDoomed();
        endResetModel();
    } else {
        // Goes from the last run to the first, so the row numbers of the runs still to come remain
        // right.
        for (auto run = runs.rbegin(); signal && run != runs.rend(); ++run) {
            beginRemoveRows(parentIndex(parent), run->first, run->second);
            auto& rows = rowsOf(parent);
            // Between the signals only the shown rows shrink, and the records behind are
            // renumbered so that indexes a view asks for meanwhile are correct. The level goes on
            // owning the doomed records until takeDoomed, so their pointers hold throughout.
            for (int i = run->first; i <= run->second; ++i) rows[size_t(i)]->row_ = -1;
            rows.erase(rows.begin() + run->first, rows.begin() + run->second + 1);
            for (size_t i = size_t(run->first); i < rows.size(); ++i) rows[i]->row_ = int32_t(i);
            endRemoveRows();
        }
        takeDoomed();
    }
    if (parent) parent->extra().LastChild = level.empty() ? nullptr : level.back().get();
    // Released after the last signal, when the views have let go of their indexes.
    FreeRecordsLater(std::move(dying));
}

// Empties the records and what is derived from them; columns, filter and comparator stay for the
// next load.
void ContainerModel::clear()
{
    Owned dying;
    beginResetModel();
    dying.swap(top_);
    topRows_.clear();
    childRows_.clear();
    pathIndex_.clear();
    total_ = 0;
    longestText_ = 0;
    endResetModel();
    FreeRecordsLater(std::move(dying));
}

// Removes all children of one record and keeps the record itself. All shown rows go, so one range
// covers them; if every child is filtered, no signal is sent.
void ContainerModel::clearChildren(ItemRecord* parent)
{
    if (!parent || parent->Container != owner_ || !parent->hasChildren()) return;
    const int visible = int(rowsOf(parent).size());
    const bool signal = visible > 0 && reachable(parent);
    if (signal) beginRemoveRows(parentIndex(parent), 0, visible - 1);
    Owned dying;
    dying.swap(parent->extra_->Children);
    // Emptied first so that forgetSubtree can skip its index search for each record; findByPath
    // rebuilds what is needed later.
    pathIndex_.clear();
    for (auto& r : dying) forgetSubtree(r.get());
    childRows_.erase(parent);
    parent->extra_->LastChild = nullptr;
    if (signal) endRemoveRows();
    FreeRecordsLater(std::move(dying));
}

ItemRecord* ContainerModel::first() const { return top_.empty() ? nullptr : top_.front().get(); }

// Walks the tree depth first, parents before children, by slot and so including filtered records.
// With A holding A1 and A2, followed by B, the order is A, A1, A2, B, then null.
ItemRecord* ContainerModel::next(const ItemRecord* record) const
{
    if (!record) return nullptr;
    if (record->hasChildren()) return record->extra_->Children.front().get();
    for (const ItemRecord* r = record; r; r = r->ParentRecord) {
        const auto& level = siblings(r->ParentRecord);
        // The last record of a level has no successor there, so the search climbs until an
        // ancestor has a next sibling.
        if (size_t(r->slot_) + 1 < level.size()) return level[r->slot_ + 1].get();
    }
    return nullptr;
}

void ContainerModel::sortLevel(Owned& level, const Comparator& comparator)
{
    std::stable_sort(level.begin(), level.end(), [&](const auto& a, const auto& b) { return comparator(*a, *b); });
    for (auto& r : level)
        if (r->hasChildren()) sortLevel(r->extra_->Children, comparator);
    // The level's parent is read from its first record. Null would mean the top level, so this
    // must not be reached with an empty child level; the hasChildren check above sees to that.
    rebuildRows(level.empty() ? nullptr : level.front()->ParentRecord);
}

// Orders the whole tree once, within a single layout change. The comparator given is not kept:
// later inserts go by comparator_.
void ContainerModel::sort(const Comparator& comparator)
{
    if (!comparator || top_.empty()) return;
    relayout([&] { sortLevel(top_, comparator); });
}

// Each entry of `positions` names the present place of the record that goes there: C, A, B with 1,
// 2, 0 becomes A, B, C. Returns false, with the level untouched, if the positions are not a full
// permutation.
bool OrderRecords(std::vector<std::unique_ptr<ItemRecord>>& level, const ContainerModel::LevelOrder& order)
{
    std::vector<ItemRecord*> records(level.size());
    for (size_t i = 0; i < level.size(); ++i) records[i] = level[i].get();
    std::vector<uint32_t> positions;
    order(records, positions);
    if (positions.size() != level.size()) return false;
    std::vector<bool> seen(level.size());
    for (uint32_t p : positions) {
        // Checked for all positions before anything moves: a repeated one would move the same
        // pointer twice and leave a null record in the level.
        if (p >= seen.size() || seen[p]) return false;
        seen[p] = true;
    }
    std::vector<std::unique_ptr<ItemRecord>> sorted;
    sorted.reserve(level.size());
    for (uint32_t p : positions) sorted.push_back(std::move(level[p]));
    level.swap(sorted);
    return true;
}

// A level whose positions are refused keeps its order, while the levels below it are still sorted.
void ContainerModel::sortLevel(Owned& level, const LevelOrder& order)
{
    OrderRecords(level, order);
    for (auto& r : level)
        if (r->hasChildren()) sortLevel(r->extra_->Children, order);
    rebuildRows(level.empty() ? nullptr : level.front()->ParentRecord);
}

void ContainerModel::sort(const LevelOrder& order)
{
    if (!order || top_.empty()) return;
    relayout([&] { sortLevel(top_, order); });
}

// Children of filtered records are marked and numbered too, so their rows are ready when the
// parent is shown again.
void ContainerModel::applyFilterTree(Owned& level)
{
    for (auto& r : level) {
        applyFilter(r.get());
        if (r->hasChildren()) applyFilterTree(r->extra_->Children);
    }
    if (!level.empty()) rebuildRows(level.front()->ParentRecord);
}

void ContainerModel::setFilter(Filter filter)
{
    filter_ = std::move(filter);
    refilter();
}

void ContainerModel::refilter()
{
    ++filterGeneration_;  // the filter may answer differently now
    // Rows may come and go on any level at once, so a reset replaces the many separate row
    // signals.
    beginResetModel();
    applyFilterTree(top_);
    endResetModel();
}

// Hides or shows a single record without asking the filter; the next refilter decides anew. Its
// children keep their own flags.
void ContainerModel::setFiltered(ItemRecord* record, bool filtered)
{
    if (!record || record->Container != owner_ || bool(record->Attr & Emphasis::Filtered) == filtered) return;
    ItemRecord* parent = record->ParentRecord;
    const bool signal = reachable(parent);
    if (filtered) {
        // Read first, as rebuildRows sets it to -1.
        const int row = record->row_;
        if (signal) beginRemoveRows(parentIndex(parent), row, row);
        record->Attr |= Emphasis::Filtered;
        rebuildRows(parent);
        if (signal) endRemoveRows();
        return;
    }
    const Owned& level = ownedOf(parent);
    // A hidden record has no row, so the one it will get is the number of shown records before its
    // slot: after A shown and B filtered, C comes in at row 1.
    const int row = int(std::count_if(level.begin(), level.begin() + record->slot_,
                                      [](const auto& r) { return !(r->Attr & Emphasis::Filtered); }));
    if (signal) beginInsertRows(parentIndex(parent), row, row);
    record->Attr &= ~Emphasis::Filtered;
    rebuildRows(parent);
    if (signal) endInsertRows();
}

// Tells views to read one record again, or everything for null. For one record the longest text
// length can only grow; the full pass measures every record, filtered ones included, and lets it
// shrink.
void ContainerModel::invalidate(const ItemRecord* record)
{
    const int lastColumn = columnCount() - 1;
    if (record) {
        longestText_ = std::max(longestText_, record->displayTextLength());
        const QModelIndex i = indexOf(record);
        if (i.isValid()) emit dataChanged(i, indexOf(record, lastColumn));
        return;
    }
    longestText_ = 0;
    for (const ItemRecord* r = first(); r; r = next(r)) longestText_ = std::max(longestText_, r->displayTextLength());
    if (!topRows_.empty()) emit dataChanged(index(0, 0), index(int(topRows_.size()) - 1, lastColumn));
    // A dataChanged range must lie under one parent, so each child level sends its own; levels a
    // view cannot reach are passed over.
    for (const auto& [parent, rows] : childRows_) {
        if (rows.empty() || !reachable(parent) || parent->row_ < 0) continue;
        const QModelIndex p = parentIndex(parent);
        emit dataChanged(index(0, 0, p), index(int(rows.size()) - 1, lastColumn, p));
    }
}

// Column 0 is not part of columns_ and stays throughout, so three columns are removed and inserted
// as 1 to 3. The two steps have separate signals because the old and new counts may differ, and an
// empty side sends none.
void ContainerModel::setColumns(std::vector<ColumnSpec> columns)
{
    if (!columns_.empty()) {
        beginRemoveColumns({}, 1, int(columns_.size()));
        columns_.clear();
        endRemoveColumns();
    }
    if (!columns.empty()) {
        beginInsertColumns({}, 1, int(columns.size()));
        columns_ = std::move(columns);
        endInsertColumns();
    }
}

}  // namespace ui
