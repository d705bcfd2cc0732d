// The Change Attribute dialog (5600): one item's read-only, hidden, system and archived
// attributes and its last-write date and time, with "Repeat for all files".
#pragma once
#include "platform/FileAttributes.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace ops {

inline constexpr int DLG_CHANGE_ATTRIBUTE = 5600;

struct AttributeAnswer {
    uint32_t attributes = 0;  // FILE_READONLY, FILE_HIDDEN, FILE_SYSTEM, FILE_ARCHIVED
    bool repeatForAll = false;
    platform::LocalDateTime written;  // the date and time as the fields held them
};

// GUI thread. Shows `path` with `info`'s attributes and local last-write time; the year field
// covers `years`, the day field the days of the month shown. Nothing for Cancel.
std::optional<AttributeAnswer> RunAttributeDialog(QWidget* owner, const std::string& path,
                                                  const platform::PathInformation& info, platform::YearRange years);

}  // namespace ops
