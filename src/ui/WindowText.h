// Window fonts from text, file window titles fitted to the frame, frame titles.
#pragma once
#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace core {
struct FontDialog;
}

namespace ui {

// Bytes of a file name or path as text, in the file-name encoding (names that are not UTF-8
// come back unchanged through QFile::encodeName).
QString DecodedName(const std::string& bytes);

// The text a file name or path shows as in windows: control characters as their visible
// symbols (a newline does not cut the line) and every byte that starts no UTF-8 character as
// \xHH (names that differ only there stay apart). Only the shown text: the bytes stay the name's.
QString ShownName(const std::string& bytes);

// Sets the widget's font from "points.face" text ("10.Helv"). The system's "Helv" face maps to
// the desktop's sans-serif family. False for a null widget or empty or malformed text.
bool SetPresFont(QWidget* window, const QString& text);

// A font of the setup record as that text: "12.Helv".
QString PresFontText(const core::FontDialog& font);

// The family a face name of the system stands for on this desktop.
QString MapFaceName(const QString& face);

// Shortens `path` for a window `windowWidth` pixels wide by replacing the middle with "...",
// keeping the last directory and the name; `measure` gives a text's width in pixels.
std::string FitText(const std::string& path, int windowWidth,
                    const std::function<int(const std::string&)>& measure);

// Sets the window's title to `path` fitted to its width in its font. Does nothing (returns
// false) while the window has no width yet.
bool FitWindowText(QWidget* window, const std::string& path);

// Frame title; for a top-level window the title is also its task-list entry, which holds at
// most 60 characters.
void SetWindowTitle(QWidget* frame, const QString& text);

}  // namespace ui
