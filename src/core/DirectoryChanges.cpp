/*
 * Describes changes to directory entries and passes them to the subscribers, directly within
 * publish() and in the order they subscribed. The list of subscribers is held through a shared
 * pointer, and a Subscription refers to it weakly, so either may be destroyed first. Nothing here
 * locks the list, so subscribing, unsubscribing and publishing must not overlap on different
 * threads.
 */
#include "core/DirectoryChanges.h"

#include "platform/DirectorySearch.h"
#include "platform/FileAttributes.h"
#include "platform/PathText.h"
#include "platform/ReturnCodes.h"

#include <algorithm>

namespace core {

struct DirectoryChanges::Subscription::State {
    struct Entry {
        uint64_t id;
        // Shared, so that the copy publish() makes is cheap and a subscriber that ends its own
        // subscription is not destroyed while it runs.
        std::shared_ptr<const BatchSubscriber> subscriber;
        Shows shows;
    };
    std::vector<Entry> entries;
    // Counted up before use, so ids start at 1 and 0 matches no entry.
    uint64_t lastId = 0;
};

namespace {

DirectoryChange Of(DirectoryChange::Kind kind, const std::string& path, bool isDirectory)
{
    // Trailing slashes go first, so "/home/ann/" and "/home/ann" describe the same entry.
    const std::string stripped = platform::StripTrailingSlashes(path);
    DirectoryChange c;
    c.kind = kind;
    c.directory = platform::ParentDirectory(stripped);
    c.name = platform::LastComponent(stripped);
    c.isDirectory = isDirectory;
    return c;
}

}  // namespace

std::string DirectoryChange::path() const { return platform::JoinPath(directory, name); }
std::string DirectoryChange::newPath() const { return platform::JoinPath(newDirectory, newName); }

DirectoryChange DirectoryChange::added(const std::string& path, bool isDirectory)
{
    return Of(Kind::Added, path, isDirectory);
}

DirectoryChange DirectoryChange::removed(const std::string& path, bool isDirectory)
{
    return Of(Kind::Removed, path, isDirectory);
}

DirectoryChange DirectoryChange::withEntry(Kind kind, const std::string& path, bool isDirectory)
{
    DirectoryChange c = Of(kind, path, isDirectory);
    const uint32_t mask = platform::FILE_ARCHIVED | platform::FILE_SYSTEM | platform::FILE_HIDDEN | platform::FILE_DIRECTORY;
    // The entry may have vanished by now. The change is then returned without its entry data, and
    // the caller has to allow for that.
    if (platform::Result<platform::DirEntry> entry = platform::ReadDirectoryEntry(c.path(), mask)) {
        c.entry = std::move(*entry);
    }
    return c;
}

DirectoryChange DirectoryChange::changed(const std::string& path, bool isDirectory)
{
    return Of(Kind::Changed, path, isDirectory);
}

DirectoryChange DirectoryChange::moved(const std::string& from, const std::string& to, bool isDirectory)
{
    DirectoryChange was = Of(Kind::Renamed, from, isDirectory);
    // Used only to split the target path. Moving "/a/x" to "/b/y" gives directory "/a" and name
    // "x", with newDirectory "/b" and newName "y".
    const DirectoryChange now = added(to, isDirectory);
    was.newDirectory = now.directory;
    was.newName = now.name;
    return was;
}

DirectoryChange DirectoryChange::gone(const std::string& directory)
{
    DirectoryChange c;
    c.kind = Kind::Gone;
    // Here directory is the vanished directory itself and name stays empty. In the other changes
    // directory is the parent.
    c.directory = platform::StripTrailingSlashes(directory);
    c.isDirectory = true;
    return c;
}

DirectoryChanges::Subscription& DirectoryChanges::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Takes over the old subscription, whose entry is removed when this local is destroyed at
        // the end of the block.
        Subscription gone(std::move(*this));
        state_ = std::move(other.state_);
        id_ = other.id_;
        // Without this the destructor of other could still name the entry that now belongs here.
        other.id_ = 0;
    }
    return *this;
}

DirectoryChanges::Subscription::~Subscription()
{
    // The lock fails once the DirectoryChanges object is gone, and there is then no list to leave.
    if (const std::shared_ptr<State> state = state_.lock())
        std::erase_if(state->entries, [this](const State::Entry& e) { return e.id == id_; });
}

DirectoryChanges::DirectoryChanges() : state_(std::make_shared<Subscription::State>()) {}
DirectoryChanges::~DirectoryChanges() = default;

DirectoryChanges::Subscription DirectoryChanges::subscribe(Subscriber subscriber)
{
    // Wraps the single-change subscriber in a batch one, so publish() has one kind to call.
    return subscribeBatches([one = std::move(subscriber)](std::span<const DirectoryChange> changes) {
        for (const DirectoryChange& c : changes) one(c);
    });
}

DirectoryChanges::Subscription DirectoryChanges::subscribeBatches(BatchSubscriber subscriber, Shows shows)
{
    const uint64_t id = ++state_->lastId;
    state_->entries.push_back({id, std::make_shared<const BatchSubscriber>(std::move(subscriber)), std::move(shows)});
    return Subscription(state_, id);
}

bool DirectoryChanges::shown(const std::string& directory) const
{
    const std::string stripped = platform::StripTrailingSlashes(directory);
    // Subscribers that gave no test do not count as showing a directory.
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [&](const Subscription::State::Entry& e) { return e.shows && e.shows(stripped); });
}

void DirectoryChanges::publish(const DirectoryChange& change) const { publish(std::span(&change, 1)); }

void DirectoryChanges::publish(const std::vector<DirectoryChange>& changes) const { publish(std::span(changes)); }

void DirectoryChanges::publish(std::span<const DirectoryChange> changes) const
{
    if (changes.empty()) return;
    // A copy: a subscriber may end its own or another's subscription while it hears this.
    const std::vector<Subscription::State::Entry> entries = state_->entries;
    for (const Subscription::State::Entry& e : entries) {
        // Looks in the live list, so a subscription ended by an earlier subscriber is passed over.
        // One added during the round is not in the copy and hears the next publication first.
        const bool stillSubscribed = std::any_of(state_->entries.begin(), state_->entries.end(),
                                                 [&](const Subscription::State::Entry& s) { return s.id == e.id; });
        if (stillSubscribed) (*e.subscriber)(changes);
    }
}

}  // namespace core
