// The rules of renaming and cloning an entry by editing its shown text in place.
#pragma once
#include <QString>
#include <optional>
#include <string>

namespace ops {

// The bytes an edited text stands for. `shownBytes` are the bytes of the text shown before the
// edit (a name that is not valid UTF-8 shows replacement characters, which cannot be encoded
// back): the characters the edit left alone at the start and at the end keep their bytes, what
// was typed between them is encoded as file names are.
std::string EditedBytes(const std::string& shownBytes, const QString& newText);

struct EditTarget {
    std::string path;
    // A directory whose new text has no trailing '/': its window is listed again afterwards.
    bool refreshWindow = false;
};

// Where the entry at `fullPath` goes when its shown text becomes `newBytes`: a shown text that
// is an absolute path (find results) is replaced by the new path as typed; otherwise the new
// text names the entry in its directory and may lead into other directories ("sub/name",
// "../name"). A directory's trailing '/' is dropped. Nothing for an empty text.
std::optional<EditTarget> EditTargetPath(const std::string& fullPath, bool directory, bool shownAsPath,
                                         const std::string& newBytes);

// The attribute-letters column takes a text of exactly 4 characters that starts with a letter
// (and changes no attribute: the attributes dialog does that).
bool AttributeTextAccepted(const QString& text);

// "RENAMED " / "CLONED " + the old path + " to " + the new path, each abbreviated to the
// message paths' maximum.
std::string EditResultMessage(const std::string& verb, const std::string& from, const std::string& to);


}  // namespace ops
