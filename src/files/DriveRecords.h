// The drives container: one record per drive, its details columns and the drive figures.
#pragma once
#include "platform/Drives.h"
#include "core/WindowRecord.h"
#include "shell/OperationMessages.h"
#include "ui/Container.h"
#include "ui/ItemRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace files {

// Column ids of the drives container's ColumnLayout; 6 marks an empty position.
namespace DriveColumn {
constexpr uint16_t Drive = 0;
constexpr uint16_t Free = 1;
constexpr uint16_t Total = 2;
constexpr uint16_t Label = 3;
constexpr uint16_t FileSystem = 4;
constexpr uint16_t Empty = core::kEmptyColumn;
constexpr size_t Positions = 5;
}  // namespace DriveColumn

using ColumnLayout = core::ColumnLayoutWords;

// Positions 0-4 = columns 0-4, the rest empty.
ColumnLayout DefaultDriveColumnLayout();
// The first empty position among the five receives the id; an id already shown stays where it is.
bool AddDriveColumn(ColumnLayout& layout, uint16_t id);
// Empties the position holding the id.
bool RemoveDriveColumn(ColumnLayout& layout, uint16_t id);

// The columns of positions 0-4 of the layout; the "Drive" column ends the left pane.
void BuildDriveColumns(ui::Container* drivesContainer, const ColumnLayout& layout);

// A drive's record: display text and FullPath the mount point, FileName the label, AttrText
// the file-system name, the kind's icon (GUI thread: icons).
std::unique_ptr<ui::ItemRecord> MakeDriveRecord(const platform::Drive& drive);

// A record of its own for another drives container, with the same drive data and figures.
std::unique_ptr<ui::ItemRecord> CopyDriveRecord(const ui::ItemRecord& drive);

// Clears the container and fills it with the machine's drives in drive-number order. Figures
// are not read here.
void FillDriveRecords(ui::Container* drivesContainer, const std::vector<platform::Drive>& drives);

// The record whose FullPath is the mount point, or nullptr.
ui::ItemRecord* FindDriveRecord(const ui::Container* drivesContainer, const std::string& mountPoint);

// The not-ready message of the drive at `mountPoint`: by its record's kind where the container
// shows it, else as the mount table tells.
shell::OperationMessage NotReadyMessageOfDrive(const ui::Container* drivesContainer, const std::string& mountPoint);

// Writes the figures into the drive's record and redraws it.
void SetDriveFigures(ui::Container* drivesContainer, const std::string& mountPoint, const platform::DriveSpace& space);

// The info bar's drive fields (GUI thread), brought into view unless `reveal` is false (a
// message the user has yet to read stays in view).
void ShowDriveFields(const std::string& mountPoint, const std::string& label, const platform::DriveSpace& space,
                     bool reveal = true);

}  // namespace files
