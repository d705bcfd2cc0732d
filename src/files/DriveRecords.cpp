/*
 * Turns the platform's drive descriptions into container records and keeps their figures up to
 * date. A drive borrows the fields of a file record, such as FileName for its label and Size for
 * its total, and DriveColumnSpec names those same fields, so the two must change together. Column
 * layouts are arrays of slots that are edited first and then applied by BuildDriveColumns. Later
 * updates find a record by its mount point, which is stored as the full path.
 */
#include "files/DriveRecords.h"
#include "ui/WindowText.h"

#include "shell/InfoBar.h"
#include "ui/StockIcons.h"

#include <QFile>
#include <algorithm>

namespace files {

namespace {

// Ids without a case of their own come out as the Drive column; BuildDriveColumns therefore
// filters out ids above FileSystem before it calls this.
ui::ColumnSpec DriveColumnSpec(uint16_t id)
{
    using ui::ColumnField;
    constexpr Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    constexpr Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    switch (id) {
    // The figures are grouped like the info bar's.
    case DriveColumn::Free: return {ColumnField::FreeBytes, QStringLiteral("Free"), right, Qt::AlignCenter, false, true};
    case DriveColumn::Total: return {ColumnField::Size, QStringLiteral("Total"), right, Qt::AlignCenter, false, true};
    case DriveColumn::Label: return {ColumnField::FileName, QStringLiteral("Label"), left, Qt::AlignCenter, false};
    case DriveColumn::FileSystem:
        return {ColumnField::AttrText, QStringLiteral("File System"), left, Qt::AlignCenter, false};
    default: return {ColumnField::DisplayText, QStringLiteral("Drive"), left, Qt::AlignLeft | Qt::AlignVCenter, false};
    }
}

}  // namespace

ColumnLayout DefaultDriveColumnLayout()
{
    ColumnLayout layout;
    layout.fill(DriveColumn::Empty);
    // The slot number doubles as the column id, which needs the ids to run from 0 without gaps.
    // Slots past Positions stay Empty.
    for (uint16_t i = 0; i < DriveColumn::Positions; ++i) layout[i] = i;
    return layout;
}

// Refuses an id that is out of range or already shown, and a layout without a free slot. The new
// column takes the first empty slot, so after a removal from slot 1 the next one added appears
// there and not at the end.
bool AddDriveColumn(ColumnLayout& layout, uint16_t id)
{
    const auto end = layout.begin() + DriveColumn::Positions;
    if (id > DriveColumn::FileSystem || std::find(layout.begin(), end, id) != end) return false;
    const auto slot = std::find(layout.begin(), end, DriveColumn::Empty);
    if (slot == end) return false;
    *slot = id;
    return true;
}

// Leaves a hole instead of moving the later columns up, so they keep their slots.
bool RemoveDriveColumn(ColumnLayout& layout, uint16_t id)
{
    const auto end = layout.begin() + DriveColumn::Positions;
    const auto slot = std::find(layout.begin(), end, id);
    if (slot == end) return false;
    *slot = DriveColumn::Empty;
    return true;
}

void BuildDriveColumns(ui::Container* drivesContainer, const ColumnLayout& layout)
{
    std::vector<ui::ColumnSpec> columns;
    int lastLeft = 0;
    for (size_t i = 0; i < DriveColumn::Positions; ++i) {
        const uint16_t id = layout[i];
        if (id > DriveColumn::FileSystem) continue;
        // Counts the columns built so far, not the slots: with Free in slot 0, slot 1 skipped and
        // Drive in slot 2, the index is 1. It stays 0 when Drive is not shown.
        if (id == DriveColumn::Drive) lastLeft = int(columns.size());
        columns.push_back(DriveColumnSpec(id));
    }
    drivesContainer->setColumns(std::move(columns), lastLeft);
}

std::unique_ptr<ui::ItemRecord> MakeDriveRecord(const platform::Drive& drive)
{
    auto r = std::make_unique<ui::ItemRecord>();
    r->setDisplayText(ui::DriveDisplayText(drive.mountPoint));
    r->setFullPath(drive.mountPoint);
    r->FileName = drive.label;
    r->extra().FileSystem = drive.fsType;
    r->Attributes = ui::FileAttr::Directory;
    r->Type = platform::EntryType::Directory;
    r->extra().DriveKind = uint16_t(drive.kind);
    r->Icon = ui::StockIcons::driveIcon(uint16_t(drive.kind));
    r->Attr |= ui::Emphasis::ReadOnlyText;
    // Unknown figures leave the record's size fields untouched, and CopyDriveRecord relies on
    // that.
    if (drive.figuresKnown) {
        r->Size = drive.total;
        r->extra().FreeBytes = drive.free;
    }
    return r;
}

std::unique_ptr<ui::ItemRecord> CopyDriveRecord(const ui::ItemRecord& drive)
{
    platform::Drive d;
    d.mountPoint = drive.fullPath();
    d.label = drive.FileName;
    d.fsType = drive.extraOrEmpty().FileSystem;
    d.kind = drive.extraOrEmpty().DriveKind;
    d.total = drive.Size;
    d.free = drive.extraOrEmpty().FreeBytes;
    // The record keeps no such flag, so it is derived: 0 and 0 count as unknown, while a full
    // drive with a total of 500 and 0 free is still known.
    d.figuresKnown = drive.Size != 0 || d.free != 0;
    return MakeDriveRecord(d);
}

void FillDriveRecords(ui::Container* drivesContainer, const std::vector<platform::Drive>& drives)
{
    // Replaces the whole list, so record pointers found earlier have to be looked up again.
    drivesContainer->clear();
    std::vector<std::unique_ptr<ui::ItemRecord>> records;
    records.reserve(drives.size());
    for (const platform::Drive& d : drives)
        if (d.kind != platform::DRIVE_NONE) records.push_back(MakeDriveRecord(d));
    drivesContainer->insertRecords(std::move(records));
    drivesContainer->deselectAll();
}

// Compares the exact string, so a trailing slash makes a different mount point. Returns null when
// none matches.
ui::ItemRecord* FindDriveRecord(const ui::Container* drivesContainer, const std::string& mountPoint)
{
    for (ui::ItemRecord* r : drivesContainer->records())
        if (r->fullPath() == mountPoint) return r;
    return nullptr;
}

shell::OperationMessage NotReadyMessageOfDrive(const ui::Container* drivesContainer, const std::string& mountPoint)
{
    const ui::ItemRecord* drive = FindDriveRecord(drivesContainer, mountPoint);
    return drive ? shell::NotReadyMessage(mountPoint, drive->extraOrEmpty().DriveKind) : shell::NotReadyMessage(mountPoint);
}

void SetDriveFigures(ui::Container* drivesContainer, const std::string& mountPoint, const platform::DriveSpace& space)
{
    ui::ItemRecord* r = FindDriveRecord(drivesContainer, mountPoint);
    // A drive that did not answer keeps its last figures.
    if (!r || !space.answered) return;
    r->Size = space.total;
    r->extra().FreeBytes = space.free;
    drivesContainer->invalidate(r);
}

void ShowDriveFields(const std::string& mountPoint, const std::string& label, const platform::DriveSpace& space,
                     bool reveal)
{
    shell::InfoBar* bar = shell::InfoBar::instance();
    if (!bar) return;
    if (reveal) bar->showInformation();
    // The values are unsigned: 100 total and 30 free give 70, but a free figure above the total
    // would wrap to a huge number, so it gives 0.
    const uint64_t used = space.total >= space.free ? space.total - space.free : 0;
    bar->setDriveInfo(ui::DecodedName(mountPoint),
                      ui::DecodedName(label), space.total, space.free, used);
}

}  // namespace files
