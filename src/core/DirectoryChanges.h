// What the program itself changes in directories, told to the windows that show them: "in
// directory D an entry was added, removed or renamed; D is gone". Whoever changes a directory
// publishes; the windows subscribe and update themselves, so nobody edits another window's
// records. GUI thread only: publishers publish when their work is delivered there.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

struct DirectoryChange {
    enum class Kind { Added, Removed, Renamed, Gone };
    Kind kind = Kind::Added;
    std::string directory;  // D, without a trailing '/' (except "/"); Gone: the directory itself
    std::string name;       // the entry; Renamed: its former name
    std::string newName;    // Renamed: its name now (in the same directory)
    bool isDirectory = false;

    std::string path() const;     // D + "/" + name
    std::string newPath() const;  // D + "/" + newName
    bool operator==(const DirectoryChange&) const = default;

    // The change of `path` (a full path): its directory and name.
    static DirectoryChange added(const std::string& path, bool isDirectory);
    static DirectoryChange removed(const std::string& path, bool isDirectory);
    // Within one directory a rename; across directories a removal and an addition.
    static std::vector<DirectoryChange> moved(const std::string& from, const std::string& to, bool isDirectory);
    static DirectoryChange gone(const std::string& directory);
};

class DirectoryChanges {
public:
    using Subscriber = std::function<void(const DirectoryChange&)>;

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
    // Every subscriber hears the change, in the order they subscribed. A subscriber may
    // subscribe or unsubscribe meanwhile; one added during a publication hears the next one.
    void publish(const DirectoryChange& change) const;
    void publish(const std::vector<DirectoryChange>& changes) const;

private:
    std::shared_ptr<Subscription::State> state_;
};

}  // namespace core
