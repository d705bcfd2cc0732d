/*
 * Holds every command registration in one list and answers the lookups by id and window kind. Each
 * lookup filters the list and sorts the matches by their order value. add() tests a new
 * registration against the earlier ones under the same conditions that route() and forWindow()
 * use, so a clash shows at registration and not at dispatch. The results are pointers into the
 * list, so a later add() may move what they point to: register first, then look up.
 */
#include "core/CommandRegistry.h"

#include "core/WindowReadiness.h"
#include "resources/CommandTable.h"

#include <algorithm>
#include <stdexcept>

namespace core {

namespace {

bool Routed(const CommandSpec& s, vdl::WindowKind kind) { return s.via != CommandVia::Window && s.takes(kind); }

// The kinds that run the command when they receive this id. With forwardAs set, the window
// receives the other id, so that one is looked up instead. A Tree command is posted to the Drives
// and Directory client and so runs in WK_TREE alone.
bool RunsInWindow(const CommandSpec& s, vdl::WindowKind kind)
{
    if (!s.takes(kind) || s.forwardAs) return false;
    return s.via == CommandVia::Own || s.via == CommandVia::Window ||
           (s.via == CommandVia::Tree && kind == vdl::WK_TREE);
}

bool Overlap(const CommandSpec& a, const CommandSpec& b)
{
    // A last of 0 stands for a range of one id. 100..110 meets 105 because 100 <= 105 and 105 <=
    // 110.
    return a.id <= (b.last ? b.last : b.id) && b.id <= (a.last ? a.last : a.id);
}

bool SameRouting(const CommandSpec& a, const CommandSpec& b)
{
    return a.via == b.via && a.selectionContainer == b.selectionContainer && a.forwardAs == b.forwardAs &&
           a.othersQuiet == b.othersQuiet;
}

[[noreturn]] void Refuse(const CommandSpec& spec, vdl::WindowKind kind, const char* why)
{
    throw std::logic_error("command " + std::to_string(spec.id) + " for kind " + std::to_string(kind) + ": " + why);
}

// Two registrations met in one lookup: they run together only in a defined order and, where
// the main window routes them, routed alike.
void CheckTogether(const CommandSpec& earlier, const CommandSpec& spec, vdl::WindowKind kind, bool routedLookup)
{
    // With equal orders the sort in Collect would fall back on the order of registration.
    if (earlier.order == spec.order) Refuse(spec, kind, "registered twice with the same order");
    if (routedLookup && !SameRouting(earlier, spec)) Refuse(spec, kind, "routed otherwise than its other handlers");
}

template <class Accept>
CommandHandlers Collect(const std::vector<CommandSpec>& specs, int id, Accept accept)
{
    CommandHandlers found;
    for (const CommandSpec& s : specs)
        if (s.covers(id) && accept(s)) found.push_back(&s);
    std::stable_sort(found.begin(), found.end(), [](const CommandSpec* a, const CommandSpec* b) { return a->order < b->order; });
    return found;
}

}  // namespace

bool CommandSpec::takes(vdl::WindowKind kind) const
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

void CommandRegistry::add(CommandSpec spec)
{
    // All checks come before the push_back, so a refused registration leaves the list as it was.
    for (const CommandSpec& e : specs_) {
        if (!Overlap(e, spec)) continue;
        if (e.takes(WK_MAIN) && spec.takes(WK_MAIN)) CheckTogether(e, spec, WK_MAIN, true);
        for (vdl::WindowKind kind : spec.kinds) {
            if (kind == WK_MAIN || !e.takes(kind)) continue;
            if (Routed(e, kind) && Routed(spec, kind)) CheckTogether(e, spec, kind, true);
            if (RunsInWindow(e, kind) && RunsInWindow(spec, kind)) CheckTogether(e, spec, kind, false);
        }
    }
    specs_.push_back(std::move(spec));
}

CommandHandlers CommandRegistry::route(int id, vdl::WindowKind kind) const
{
    CommandHandlers own = Collect(specs_, id, [](const CommandSpec& s) { return s.takes(WK_MAIN); });
    // The two searches are not mixed: one registration for WK_MAIN is enough to keep those for the
    // current kind out of the result.
    if (!own.empty()) return own;
    return Collect(specs_, id, [kind](const CommandSpec& s) { return Routed(s, kind); });
}

bool CommandRegistry::routed(int id) const
{
    return std::any_of(specs_.begin(), specs_.end(),
                       [id](const CommandSpec& s) { return s.covers(id) && s.via != CommandVia::Window; });
}

bool CommandRegistry::othersQuiet(int id) const
{
    return std::any_of(specs_.begin(), specs_.end(), [id](const CommandSpec& s) {
        return s.covers(id) && s.via != CommandVia::Window && s.othersQuiet;
    });
}

CommandHandlers CommandRegistry::forWindow(int id, vdl::WindowKind kind) const
{
    return Collect(specs_, id, [kind](const CommandSpec& s) { return RunsInWindow(s, kind); });
}

bool CommandEnabled(const CommandHandlers& handlers, const CommandTarget& target, const WindowRecord* runsIn)
{
    if (runsIn && WindowRefuses(target.id, *runsIn)) return false;
    // A handler without a test counts as enabled, and so does an empty handler list.
    return std::all_of(handlers.begin(), handlers.end(),
                       [&target](const CommandSpec* s) { return !s->enabled || s->enabled(target); });
}

std::string NotAvailableText(int id, vdl::WindowKind kind)
{
    const vdl::CommandRecord* record = vdl::FindCommand(id, kind);
    // An id without a record, or with an empty name, gives "This command is not available yet."
    const std::string name = record && *record->name ? record->name : "This command";
    return name + " is not available yet.";
}

}  // namespace core
