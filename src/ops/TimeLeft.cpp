/*
 * Extrapolates the elapsed time linearly over the weighted work left: 10 seconds for a quarter
 * leave 30.
 */
#include "ops/TimeLeft.h"

#include "ops/FileOperation.h"

namespace ops {

std::optional<double> EstimateSecondsLeft(const ProgressFigures& f)
{
    const double total = double(f.totalBytes) + kBytesPerFile * double(f.totalFiles);
    const double done = double(f.bytesDone) + kBytesPerFile * double(f.filesDone);
    // Rules out a zero divisor below.
    if (f.seconds <= 0 || total <= 0 || done <= 0 || done >= total) return std::nullopt;
    return f.seconds * (total - done) / done;
}

}  // namespace ops
