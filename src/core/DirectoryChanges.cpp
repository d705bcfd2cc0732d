#include "core/DirectoryChanges.h"

#include "platform/PathText.h"

#include <algorithm>

namespace core {

struct DirectoryChanges::Subscription::State {
    struct Entry {
        uint64_t id;
        std::shared_ptr<const Subscriber> subscriber;
    };
    std::vector<Entry> entries;
    uint64_t lastId = 0;
};

namespace {

DirectoryChange Of(DirectoryChange::Kind kind, const std::string& path, bool isDirectory)
{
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
std::string DirectoryChange::newPath() const { return platform::JoinPath(directory, newName); }

DirectoryChange DirectoryChange::added(const std::string& path, bool isDirectory)
{
    return Of(Kind::Added, path, isDirectory);
}

DirectoryChange DirectoryChange::removed(const std::string& path, bool isDirectory)
{
    return Of(Kind::Removed, path, isDirectory);
}

std::vector<DirectoryChange> DirectoryChange::moved(const std::string& from, const std::string& to, bool isDirectory)
{
    DirectoryChange was = removed(from, isDirectory);
    DirectoryChange now = added(to, isDirectory);
    if (was.directory != now.directory) return {was, now};
    was.kind = Kind::Renamed;
    was.newName = now.name;
    return {was};
}

DirectoryChange DirectoryChange::gone(const std::string& directory)
{
    DirectoryChange c;
    c.kind = Kind::Gone;
    c.directory = platform::StripTrailingSlashes(directory);
    c.isDirectory = true;
    return c;
}

DirectoryChanges::Subscription& DirectoryChanges::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        Subscription gone(std::move(*this));
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

DirectoryChanges::Subscription::~Subscription()
{
    if (const std::shared_ptr<State> state = state_.lock())
        std::erase_if(state->entries, [this](const State::Entry& e) { return e.id == id_; });
}

DirectoryChanges::DirectoryChanges() : state_(std::make_shared<Subscription::State>()) {}
DirectoryChanges::~DirectoryChanges() = default;

DirectoryChanges::Subscription DirectoryChanges::subscribe(Subscriber subscriber)
{
    const uint64_t id = ++state_->lastId;
    state_->entries.push_back({id, std::make_shared<const Subscriber>(std::move(subscriber))});
    return Subscription(state_, id);
}

void DirectoryChanges::publish(const DirectoryChange& change) const
{
    // A copy: a subscriber may end its own or another's subscription while it hears this.
    const std::vector<Subscription::State::Entry> entries = state_->entries;
    for (const Subscription::State::Entry& e : entries) {
        const bool stillSubscribed = std::any_of(state_->entries.begin(), state_->entries.end(),
                                                 [&](const Subscription::State::Entry& s) { return s.id == e.id; });
        if (stillSubscribed) (*e.subscriber)(change);
    }
}

void DirectoryChanges::publish(const std::vector<DirectoryChange>& changes) const
{
    for (const DirectoryChange& c : changes) publish(c);
}

}  // namespace core
