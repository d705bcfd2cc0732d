// The viewer's Search dialog (5980) and the last search, which every viewer shares.
#pragma once
#include <string>

class QWidget;

namespace viewer {

class TextView;

struct SearchState {
    std::string text;  // at most 25 characters, as the entry takes them
    bool caseSensitive = false;
};

// The last search text and flags of the program (GUI thread).
SearchState& LastSearch();

// Asks for the text and searches the whole text of `view` from its beginning. A match closes the dialog and
// returns true; without one the dialog stays open with its text selected for another try
// ("Search item not found" is the viewer's to show). Cancel returns false.
bool RunSearchDialog(QWidget* owner, TextView* view);

}  // namespace viewer
