/*
 * Keeps the command registrations in one list and answers lookups by scanning it from the newest
 * back, filtered by id and by a test of the lookup's own. The main window asks with route, a child
 * window with forWindow.
 */
#include "core/CommandRegistry.h"

#include <algorithm>

namespace core {

bool CommandSpec::takes(vdl::WindowKind kind) const
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

void CommandRegistry::add(CommandSpec spec) { specs_.push_back(std::move(spec)); }

template <class Accept>
const CommandSpec* CommandRegistry::findLast(int id, Accept accept) const
{
    // Backwards, so a later registration hides an earlier one. The result points into specs_, and
    // a further add may invalidate it.
    for (auto it = specs_.rbegin(); it != specs_.rend(); ++it)
        if (it->covers(id) && accept(*it)) return &*it;
    return nullptr;
}

const CommandSpec* CommandRegistry::route(int id, vdl::WindowKind kind) const
{
    // A main-window registration wins even over a newer one for the kind.
    if (const CommandSpec* own = findLast(id, [](const CommandSpec& s) { return s.takes(WK_MAIN); })) return own;
    return findLast(id, [kind](const CommandSpec& s) { return s.via != CommandVia::Window && s.takes(kind); });
}

bool CommandRegistry::routed(int id) const
{
    return findLast(id, [](const CommandSpec& s) { return s.via != CommandVia::Window; }) != nullptr;
}

bool CommandRegistry::othersQuiet(int id) const
{
    return findLast(id, [](const CommandSpec& s) { return s.via != CommandVia::Window && s.othersQuiet; }) != nullptr;
}

const CommandSpec* CommandRegistry::forWindow(int id, vdl::WindowKind kind) const
{
    return findLast(id, [kind](const CommandSpec& s) {
        // With forwardAs set, the client receives that other id instead.
        if (!s.takes(kind) || s.forwardAs) return false;
        return s.via == CommandVia::Own || s.via == CommandVia::Window ||
               (s.via == CommandVia::Tree && kind == vdl::WK_TREE);
    });
}

std::string NotAvailableText(const CommandSpec& spec)
{
    return (spec.name.empty() ? std::string("This command") : spec.name) + " is not available yet.";
}

}  // namespace core
