// The viewer settings notebook (7850): Cover, Color and Font pages. Every change is applied
// and stored in the setup record as it is made, so closing the notebook only dismisses it.
#pragma once

namespace viewer {

class ViewerWindow;

void RunViewerSettings(ViewerWindow& viewer);

}  // namespace viewer
