// How long a running request still takes, from what it has done so far.
#pragma once
#include <optional>

namespace ops {

struct ProgressFigures;

// Seconds left of a request whose totals are counted, judged from the files and the bytes done
// together: each file costs about as much as copying kBytesPerFile bytes, so a request of many
// small files is not judged by its bytes alone (which then run ahead of the time). None before
// anything is done and once everything is.
std::optional<double> EstimateSecondsLeft(const ProgressFigures& figures);

// What one file costs besides its data (opening, creating, carrying its times and attributes),
// in bytes copied in the same time: tens of microseconds against a few gigabytes a second.
inline constexpr double kBytesPerFile = 64 * 1024;

}  // namespace ops
