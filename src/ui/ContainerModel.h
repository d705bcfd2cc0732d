// The item model over the records a container owns. Rows are the visible (unfiltered) records
// of a level in container order; column 0 is the record itself (text and icon), columns 1..n
// are the details-view columns.
#pragma once
#include "ui/ItemRecord.h"

#include <QAbstractItemModel>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace ui {

enum class ColumnField { DisplayText, Icon, Size, Date, Time, AttrText, FreeBytes, FileName };

struct ColumnSpec {
    ColumnField field = ColumnField::DisplayText;
    QString title;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    bool editable = false;
    bool grouped = false;  // numbers with thousands separators
};

class ContainerModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int AttrRole = Qt::UserRole + 1;
    using Comparator = std::function<bool(const ItemRecord&, const ItemRecord&)>;
    using Filter = std::function<bool(const ItemRecord&)>;
    // Orders a whole level at once: fills `order` with the level's indices in their new order
    // (a permutation of 0..n-1). Lets a sort compute each record's key once instead of per
    // comparison; it must agree with the comparator installed with it.
    using LevelOrder = std::function<void(const std::vector<ItemRecord*>& level, std::vector<uint32_t>& order)>;
    using MimeBuilder = std::function<QMimeData*(const std::vector<ItemRecord*>&)>;
    enum class Position { First, Last };

    // What inserting a record into this model works out per record, for doing it ahead.
    struct Adoption {
        ui::Container* owner = nullptr;
        Filter filter;
        uint64_t filterGeneration = 0;
    };
    // A batch worked out ahead for an empty top level: inserting it touches no record.
    struct PreparedBatch {
        std::vector<ItemRecord*> rows;  // the unfiltered records, in order
        int longestText = 0;
        uint64_t filterGeneration = 0;
        bool ready = false;
    };

    explicit ContainerModel(ui::Container* owner, QObject* parent = nullptr);
    ~ContainerModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

    static ItemRecord* recordAt(const QModelIndex& index) { return static_cast<ItemRecord*>(index.internalPointer()); }
    QModelIndex indexOf(const ItemRecord* record, int column = 0) const;

    // `ordered`: the records are in the installed order already (sorted by keyed()).
    void insert(std::vector<std::unique_ptr<ItemRecord>> records, ItemRecord* parent, Position where,
                bool ordered = false);
    Adoption adoption() const { return {owner_, filter_, filterGeneration_}; }
    // Any thread, on records no model holds yet: orders them by `order` (when given; see
    // OrderRecords), and they must then go in in that order, as the whole top level. A batch
    // with children is left to insert().
    static PreparedBatch Prepare(std::vector<std::unique_ptr<ItemRecord>>& records, const Adoption& how,
                                 const LevelOrder& order = {});
    // Ordered records at the top level; `prepared` is used when the level is empty and the
    // filter has not changed since the adoption it was made with.
    void insertPrepared(std::vector<std::unique_ptr<ItemRecord>> records, PreparedBatch&& prepared, bool ordered);
    void remove(const std::vector<ItemRecord*>& records);
    void clear();
    void clearChildren(ItemRecord* parent);
    const std::vector<std::unique_ptr<ItemRecord>>& siblings(const ItemRecord* parent) const;
    // The records of one level whose full path is `path`. The first lookup of a level builds
    // its index; inserts and removals keep it from then on, so a request that refreshes many
    // entries of a large level pays for one pass over it.
    std::vector<ItemRecord*> findByPath(const ItemRecord* parent, const std::string& path);
    size_t totalCount() const { return total_; }
    // Whether any record has shown children (the rows of a level below the top).
    bool hasChildLevels() const { return !childRows_.empty(); }
    // Container order: depth first, parents before their children.
    ItemRecord* next(const ItemRecord* record) const;
    ItemRecord* first() const;

    void setComparator(Comparator comparator, LevelOrder keyed = {})
    {
        comparator_ = std::move(comparator);
        keyed_ = comparator_ ? std::move(keyed) : LevelOrder();
        ++orderGeneration_;
    }
    const Comparator& comparator() const { return comparator_; }
    const LevelOrder& keyed() const { return keyed_; }
    // Changes with every setComparator: tells whether records sorted by an earlier keyed()
    // are still in the installed order.
    uint64_t orderGeneration() const { return orderGeneration_; }
    void sort(const Comparator& comparator);
    void sort(const LevelOrder& order);
    void setFilter(Filter filter);
    const Filter& filter() const { return filter_; }
    void refilter();
    // Sets or clears the filtered bit of one record and shows or hides it.
    void setFiltered(ItemRecord* record, bool filtered);
    void invalidate(const ItemRecord* record);

    void setColumns(std::vector<ColumnSpec> columns);
    const std::vector<ColumnSpec>& columns() const { return columns_; }
    void setDecorated(bool decorated) { decorated_ = decorated; }
    // Outside the tree view no record shows children: the views then skip asking for them.
    void setFlat(bool flat) { flat_ = flat; }
    void setDateText(std::function<QString(const ContainerDate&)> f) { dateText_ = std::move(f); }
    void setTimeText(std::function<QString(const ContainerTime&)> f) { timeText_ = std::move(f); }
    void setMimeBuilder(MimeBuilder builder) { mimeBuilder_ = std::move(builder); }
    // Longest display text inserted so far, in characters (for the flowed text view's columns).
    int longestText() const { return longestText_; }

    // The view's expanded state lives in the record so it survives resets and view changes.
    static bool isExpandedFlag(const ItemRecord& r) { return r.expanded_; }
    static void setExpandedFlag(ItemRecord& r, bool on) { r.expanded_ = on; }

private:
    using Owned = std::vector<std::unique_ptr<ItemRecord>>;
    Owned& ownedOf(ItemRecord* parent) { return parent ? parent->extra().Children : top_; }
    std::vector<ItemRecord*>& rowsOf(const ItemRecord* parent);
    const std::vector<ItemRecord*>& rowsOf(const ItemRecord* parent) const;
    QModelIndex parentIndex(const ItemRecord* parent) const;
    bool reachable(const ItemRecord* parent) const;
    void rebuildRows(ItemRecord* parent);
    void adopt(ItemRecord* record, ItemRecord* parent);
    void applyFilter(ItemRecord* record) const;
    static void ApplyFilter(ItemRecord& record, const Filter& filter);
    void applyFilterTree(Owned& level);
    void forgetSubtree(ItemRecord* record);
    void sortLevel(Owned& level, const Comparator& comparator);
    void sortLevel(Owned& level, const LevelOrder& order);
    void insertOneSorted(std::unique_ptr<ItemRecord> record, ItemRecord* parent, Position where);
    void removeFromLevel(ItemRecord* parent, const std::unordered_set<const ItemRecord*>& doomed);
    // Reorders within levels without changing which records are rows.
    void relayout(const std::function<void()>& reorder);
    QVariant fieldData(const ItemRecord& r, const ColumnSpec& column, int role) const;

    ui::Container* owner_;
    Owned top_;
    std::vector<ItemRecord*> topRows_;
    std::unordered_map<const ItemRecord*, std::vector<ItemRecord*>> childRows_;
    // Path indexes of the levels findByPath was asked about (key: the parent, null for the top).
    std::unordered_map<const ItemRecord*, std::unordered_multimap<std::string, ItemRecord*>> pathIndex_;
    void indexRecord(ItemRecord* record, const ItemRecord* parent);
    std::vector<ColumnSpec> columns_;
    Comparator comparator_;
    LevelOrder keyed_;
    Filter filter_;
    MimeBuilder mimeBuilder_;
    std::function<QString(const ContainerDate&)> dateText_;
    std::function<QString(const ContainerTime&)> timeText_;
    uint64_t orderGeneration_ = 0;
    uint64_t filterGeneration_ = 0;
    size_t total_ = 0;
    int longestText_ = 0;
    bool decorated_ = true;
    bool flat_ = false;
};

// Reorders `records` by `order` (any thread); a result that is no permutation leaves them as
// they were and returns false.
bool OrderRecords(std::vector<std::unique_ptr<ItemRecord>>& records, const ContainerModel::LevelOrder& order);

}  // namespace ui
