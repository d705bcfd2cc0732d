// The change bus: changes named by path, batches told at once, who shows a directory, and
// subscriptions that end when their owner goes, also while a change is being told or after
// the bus itself has gone.
#include "core/DirectoryChanges.h"

#include "platform/FileAttributes.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using core::DirectoryChange;
using Kind = DirectoryChange::Kind;

// Builds the expected value field by field, without the factory functions that the table below
// checks. The flag for a directory is set in each result, so the factories that take one are
// called with true there.
DirectoryChange Change(Kind kind, std::string directory, std::string name, std::string newName = {},
                       std::string newDirectory = {})
{
    DirectoryChange c;
    c.kind = kind;
    c.directory = std::move(directory);
    c.name = std::move(name);
    c.newName = std::move(newName);
    // A rename without a target directory stays in its own, so Renamed "/a", "b", "c" gets "/a"
    // here, while other kinds keep this field empty. It reads c.directory because the parameter
    // was already moved from above.
    c.newDirectory = kind == Kind::Renamed && newDirectory.empty() ? c.directory : std::move(newDirectory);
    c.isDirectory = true;
    return c;
}

TEST(DirectoryChanges, ChangesOfPaths)
{
    // The cases cover a trailing slash that is dropped, a parent that is the root, and a move
    // within or across directories. Gone keeps the whole path as the directory and leaves the name
    // empty.
    const struct {
        std::vector<DirectoryChange> made;
        std::vector<DirectoryChange> expected;
    } cases[] = {
        {{DirectoryChange::added("/a/b/", true)}, {Change(Kind::Added, "/a", "b")}},
        {{DirectoryChange::removed("/top", true)}, {Change(Kind::Removed, "/", "top")}},
        {{DirectoryChange::moved("/a/b", "/a/c", true)}, {Change(Kind::Renamed, "/a", "b", "c")}},
        {{DirectoryChange::moved("/a/b", "/x/b", true)}, {Change(Kind::Renamed, "/a", "b", "b", "/x")}},
        {{DirectoryChange::gone("/a/b/")}, {Change(Kind::Gone, "/a/b", "")}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.made, c.expected) << c.expected.front().path();
    // Joining onto the root must not double the slash.
    EXPECT_EQ(Change(Kind::Renamed, "/", "b", "c").newPath(), "/c");
    EXPECT_EQ(Change(Kind::Renamed, "/a", "b", "c").path(), "/a/b");
}

TEST(DirectoryChanges, SubscriptionsEndWithTheirOwners)
{
    // Held by pointer so that the test can destroy the bus while a subscription is still alive.
    auto bus = std::make_unique<core::DirectoryChanges>();
    std::vector<std::string> heard;
    // Declared before the first callback, which captures it, and optional so that the callback can
    // end it with a reset.
    std::optional<core::DirectoryChanges::Subscription> second;
    core::DirectoryChanges::Subscription first = bus->subscribe([&](const DirectoryChange& c) {
        heard.push_back("first " + c.name);
        second.reset();  // ends the other one before it hears this change
    });
    second = bus->subscribe([&](const DirectoryChange& c) { heard.push_back("second " + c.name); });
    bus->publish(DirectoryChange::added("/d/x", false));
    bus->publish(DirectoryChange::added("/d/y", false));
    // No "second x" appears: ending a subscription during a publish already counts for the change
    // being told. For y the reset finds the optional empty and does nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"first x", "first y"}));

    // Moved, the subscription still ends once; it may outlive the bus.
    core::DirectoryChanges::Subscription moved = std::move(first);
    bus->publish(DirectoryChange::added("/d/z", false));
    EXPECT_EQ(heard.back(), "first z");
    // Assigning an empty subscription ends the one held, so w goes unheard and the last entry
    // stays "first z".
    moved = core::DirectoryChanges::Subscription();
    bus->publish(DirectoryChange::added("/d/w", false));
    EXPECT_EQ(heard.back(), "first z");
    core::DirectoryChanges::Subscription late = bus->subscribe([&](const DirectoryChange&) { heard.push_back("late"); });
    // The bus goes first; late is destroyed at the end of the scope and must cope with that.
    bus.reset();
}

TEST(DirectoryChanges, BatchesAndWhoShowsADirectory)
{
    core::DirectoryChanges bus;
    std::vector<size_t> batches;
    std::vector<std::string> single;
    core::DirectoryChanges::Subscription one =
        bus.subscribe([&](const DirectoryChange& c) { single.push_back(c.name); });
    EXPECT_FALSE(bus.shown("/d"));  // nobody says
    // The first callback gets each published batch whole; the second answers shown() for this
    // subscriber.
    core::DirectoryChanges::Subscription batched = bus.subscribeBatches(
        [&](std::span<const DirectoryChange> changes) { batches.push_back(changes.size()); },
        [](const std::string& directory) { return directory == "/d"; });
    bus.publish(std::vector<DirectoryChange>{DirectoryChange::added("/d/x", false), DirectoryChange::changed("/d/y", false),
                                             DirectoryChange::removed("/d/z", false)});
    bus.publish(DirectoryChange::gone("/d"));
    bus.publish(std::vector<DirectoryChange>{});
    // Three changes published together make one call, the single one a batch of 1, and the empty
    // vector no call at all.
    EXPECT_EQ(batches, (std::vector<size_t>{3, 1}));
    // The plain subscriber hears the same batch one change at a time; the last name is empty
    // because it comes from gone().
    EXPECT_EQ(single, (std::vector<std::string>{"x", "y", "z", ""}));
    EXPECT_TRUE(bus.shown("/d"));
    // The predicate matches only "/d" exactly, so the bus must strip the slash before asking.
    EXPECT_TRUE(bus.shown("/d/"));
    EXPECT_FALSE(bus.shown("/e"));
    // Ending the subscription withdraws its predicate along with its callback.
    batched = core::DirectoryChanges::Subscription();
    EXPECT_FALSE(bus.shown("/d"));
}

TEST(DirectoryChanges, AChangeCarriesTheEntryAsItIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.path().toStdString() + "/a 'b'.txt";
    // The temporary stream closes at the end of this statement, so all five bytes are in the file
    // before its size is read.
    std::ofstream(file) << "12345";
    const DirectoryChange changed = DirectoryChange::withEntry(Kind::Changed, file, false);
    EXPECT_EQ(changed.kind, Kind::Changed);
    EXPECT_EQ(changed.path(), file);
    // Stops the test here if there is no entry, since the lines below dereference it.
    ASSERT_TRUE(changed.entry.has_value());
    EXPECT_EQ(changed.entry->name, "a 'b'.txt");
    EXPECT_EQ(changed.entry->size, 5u);
    EXPECT_FALSE(changed.entry->attributes & platform::FILE_DIRECTORY);
    const DirectoryChange directory = DirectoryChange::withEntry(Kind::Added, dir.path().toStdString() + "/", true);
    ASSERT_TRUE(directory.entry.has_value());
    EXPECT_TRUE(directory.entry->isDirectory());
    // Gone meanwhile: the change without an entry, so that a window lists anew.
    EXPECT_FALSE(DirectoryChange::withEntry(Kind::Added, file + ".gone", false).entry.has_value());
}

}  // namespace
