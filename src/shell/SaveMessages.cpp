/*
 * Builds the message boxes for the outcome of a save, one from a platform error and one from the
 * list of values that did not fit; both functions only return the message, and showing it is up to
 * the caller.
 */
#include "shell/SaveMessages.h"

#include "core/TextHelpers.h"

#include <cstring>
#include <string_view>

namespace shell {

namespace {

using B = ui::MessageBox::Buttons;
using I = ui::MessageBox::Icon;

// Long entries are shortened in the middle; the list is only to recognise them.
constexpr size_t kEntryShown = 64;

// "FASTPATHRECORD.Text: /home/ann" -> "Fastpath entry /home/ann"; a setup field by its name.
std::string UnstoredValueLine(const std::string& name)
{
    struct Kind {
        std::string_view prefix, label;
    };
    static constexpr Kind kKinds[] = {{"FASTPATHRECORD.", "Fastpath entry"},
                                      {"FILTERRECORD.", "Filter pattern"},
                                      {"MACRORECORD.", "Macro"},
                                      {"window block.", "Window"}};
    // The prefix picks the label and the part after the first ": " is shown, so "MACRORECORD.x:
    // /a" becomes "Macro /a". A known prefix without a colon falls through to the "Setting" line
    // with the whole name.
    const size_t colon = name.find(": ");
    for (const Kind& kind : kKinds) {
        if (name.compare(0, kind.prefix.size(), kind.prefix) != 0 || colon == std::string::npos) continue;
        return std::string(kind.label) + " " + core::AbbreviatePath(name.substr(colon + 2), kEntryShown);
    }
    return "Setting " + name;
}

}  // namespace

OperationMessage DataFileNotSavedMessage(const platform::Error& error)
{
    if (error.rc == platform::ERROR_PATH_NOT_FOUND || error.rc == platform::ERROR_FILE_NOT_FOUND)
        return OperationMessage{"Path not found. VDL.VDL file not saved.", "Vandrel - Path Error", B::Ok,
                                I::Warning, 0};
    // One error carries two codes: err is an errno value that strerror puts into words, rc is the
    // return code shown as a number.
    return OperationMessage{std::string(std::strerror(error.err)) + ". VDL.VDL file not saved.\n" +
                                core::AbbreviatePath(error.path, kEntryShown) + "  RC = " +
                                std::to_string(error.rc),
                            "Vandrel - File Error", B::Ok, I::Error, 0};
}

std::optional<OperationMessage> UnstoredValuesMessage(const core::UnfittedFields& unfitted)
{
    // An empty result tells the caller that there is no box to show.
    if (unfitted.empty()) return std::nullopt;
    std::string text = "These values are too long for VDL.VDL and were not saved:";
    for (const std::string& name : unfitted) text += "\n" + UnstoredValueLine(name);
    return OperationMessage{text, "Vandrel - Save Setup", B::Ok, I::Warning, 0};
}

}  // namespace shell
