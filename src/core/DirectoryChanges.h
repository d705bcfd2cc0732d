// What the program itself changes in directories, told to the windows that show them: "in
// directory D an entry was added, removed, changed (attributes, size, date) or renamed; D is
// gone". Whoever changes a directory
// publishes; the windows subscribe and update themselves, so nobody edits another window's
// records. GUI thread only: publishers publish when their work is delivered there.
#pragma once
#include "platform/DirEntry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {

struct DirectoryChange {
    enum class Kind { Added, Removed, Changed, Renamed, Gone };
    Kind kind = Kind::Added;
    std::string directory;  // D, without a trailing '/' (except "/"); Gone: the directory itself
    std::string name;       // the entry; Renamed: its former name
    std::string newName;    // Renamed: its name now
    std::string newDirectory;  // Renamed: the directory it is in now (D when renamed within D)
    bool isDirectory = false;
    // Added, Changed: the entry as the publisher read it, when it did (read off the GUI thread
    // for directories someone shows), so that a window puts it in without a file-system call.
    std::optional<platform::DirEntry> entry;

    std::string path() const;     // D + "/" + name
    std::string newPath() const;  // newDirectory + "/" + newName
    bool operator==(const DirectoryChange&) const = default;

    // The change of `path` (a full path): its directory and name.
    static DirectoryChange added(const std::string& path, bool isDirectory);
    static DirectoryChange removed(const std::string& path, bool isDirectory);
    static DirectoryChange changed(const std::string& path, bool isDirectory);
    // Any thread: the same with the entry read as a listing reads it (none when it cannot be).
    static DirectoryChange withEntry(Kind kind, const std::string& path, bool isDirectory);
    // A rename, within one directory or across directories.
    static DirectoryChange moved(const std::string& from, const std::string& to, bool isDirectory);
    static DirectoryChange gone(const std::string& directory);
};

class DirectoryChanges {
public:
    using Subscriber = std::function<void(const DirectoryChange&)>;
    // Hears a batch at once (one publication of many changes).
    using BatchSubscriber = std::function<void(std::span<const DirectoryChange>)>;
    // Whether the subscriber shows the entries of a directory (a file window of it).
    using Shows = std::function<bool(const std::string& directory)>;

    // Ends the subscription when it goes; may outlive the bus.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription();

    private:
        friend class DirectoryChanges;
        struct State;
        Subscription(std::weak_ptr<State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        uint64_t id_ = 0;
    };

    DirectoryChanges();
    ~DirectoryChanges();

    [[nodiscard]] Subscription subscribe(Subscriber subscriber);
    [[nodiscard]] Subscription subscribeBatches(BatchSubscriber subscriber, Shows shows = {});
    // Whether a subscriber shows `directory`: then a publisher reads the entries it adds or
    // changes there (DirectoryChange::entry).
    bool shown(const std::string& directory) const;
    // Every subscriber hears the change, in the order they subscribed. A subscriber may
    // subscribe or unsubscribe meanwhile; one added during a publication hears the next one.
    // Changes published together reach a batch subscriber together.
    void publish(const DirectoryChange& change) const;
    void publish(const std::vector<DirectoryChange>& changes) const;
    void publish(std::span<const DirectoryChange> changes) const;

private:
    std::shared_ptr<Subscription::State> state_;
};

}  // namespace core
