// The Find dialog (5850): the file mask and the System Files and Hidden Files switches, kept in
// the setup as FindSpec and FindAttributes.
#pragma once

class QWidget;

namespace viewer {

// The search attribute bits FindAttributes keeps.
inline constexpr unsigned kFindSystem = 0x04;
inline constexpr unsigned kFindHidden = 0x02;

// Shows the setup's mask (selected) and switches. OK stores them into the setup and returns
// 0; Cancel returns 1. A mask too long for its place in VDL.VDL is refused with a message
// and the dialog stays open.
int RunFindDialog(QWidget* owner);

}  // namespace viewer
