/*
 * Checks the rules for dropping files as plain function calls, without a window, a drag or a real
 * drive. One test feeds a filled-in request to the answer given while dragging, one compares
 * source and target paths for the refusal at the drop, and one looks up a path in a list of
 * mounted drives. The tests share no state, and a failing row of a table does not stop the rows
 * after it.
 */
#include "ops/DropRules.h"
#include "platform/Drives.h"

#include <gtest/gtest.h>

namespace {

using ops::DropAnswer;

TEST(DropRulesTest, DragOverAnswersInTheirOrder)
{
    // The base request is one that succeeds: files carried over a directory record named "dir".
    // Fields not set here keep the struct's defaults, and a row changes only what it is about, so
    // its answer can be traced to that change.
    const auto request = [](vdl::WindowKind kind) {
        ops::DragOverRequest r;
        r.targetKind = kind;
        r.overRecord = true;
        r.targetName = "dir";
        r.carriesFiles = true;
        return r;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // The rows also fix which rule wins. The find window stays NeverDrop even with Ctrl, so the
    // window kind counts before the modifiers. A removable source turns Move into Copy, and Shift
    // turns it back into Move. A name starting with a dot is refused in a file window but not in
    // the tree.
    const struct {
        const char* what;
        ops::DragOverRequest r;
        DropAnswer expected;
    } cases[] = {
        {"file window, fixed drives", request(vdl::WK_FILE), DropAnswer::Move},
        {"tree node", request(vdl::WK_TREE), DropAnswer::Move},
        {"find window", request(vdl::WK_FIND), DropAnswer::NeverDrop},
        {"deleted files", request(vdl::WK_DELETED), DropAnswer::NeverDrop},
        {"attribute window", request(vdl::WK_EAS), DropAnswer::NeverDrop},
        {"archive view", request(vdl::WK_ARCHIVE), DropAnswer::NoDrop},
        {"on itself", [&] { auto r = request(vdl::WK_FILE); r.overFirstItem = true; return r; }(), DropAnswer::NoDrop},
        {"tree on itself", [&] { auto r = request(vdl::WK_TREE); r.overFirstItem = true; return r; }(), DropAnswer::NoDrop},
        {"tree background", [&] { auto r = request(vdl::WK_TREE); r.overRecord = false; return r; }(), DropAnswer::NoDrop},
        {"file window background", [&] { auto r = request(vdl::WK_FILE); r.overRecord = false; return r; }(), DropAnswer::Move},
        {"up entry", [&] { auto r = request(vdl::WK_FILE); r.targetName = ".."; return r; }(), DropAnswer::NoDrop},
        {"dot-name", [&] { auto r = request(vdl::WK_FILE); r.targetName = ".config"; return r; }(), DropAnswer::NoDrop},
        {"dot-name in the tree", [&] { auto r = request(vdl::WK_TREE); r.targetName = ".config"; return r; }(), DropAnswer::Move},
        {"no file names", [&] { auto r = request(vdl::WK_FILE); r.carriesFiles = false; return r; }(), DropAnswer::NeverDrop},
        {"from a removable drive", [&] { auto r = request(vdl::WK_FILE); r.sourceRemovable = true; return r; }(), DropAnswer::Copy},
        {"to a removable drive", [&] { auto r = request(vdl::WK_TREE); r.targetRemovable = true; return r; }(), DropAnswer::Copy},
        {"Ctrl copies", [&] { auto r = request(vdl::WK_FILE); r.modifiers = ctrl; return r; }(), DropAnswer::Copy},
        {"Shift moves from removable", [&] { auto r = request(vdl::WK_FILE); r.sourceRemovable = true; r.modifiers = shift; return r; }(), DropAnswer::Move},
        {"Ctrl+Shift links: nothing", [&] { auto r = request(vdl::WK_FILE); r.modifiers = ctrl | shift; return r; }(), DropAnswer::NoDrop},
        {"a link asked for: nothing", [&] { auto r = request(vdl::WK_TREE); r.linkRequested = true; return r; }(), DropAnswer::NoDrop},
        {"Alt links: nothing", [&] { auto r = request(vdl::WK_FILE); r.modifiers = Qt::AltModifier; return r; }(), DropAnswer::NoDrop},
        {"a modifier never opens a find window", [&] { auto r = request(vdl::WK_FIND); r.modifiers = ctrl; return r; }(), DropAnswer::NeverDrop},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::AnswerDragOver(c.r), c.expected) << c.what;
}

TEST(DropRulesTest, DropsIntoTheirOwnSourceAreRefused)
{
    using ops::DropRefusal;
    // IntoItself means the target is the source or lies below it, with or without a trailing
    // slash. OntoItself means the target is the source's parent: "/a/file" dropped into "/a" would
    // become "/a/file" again.
    const struct {
        const char* source;
        const char* target;
        DropRefusal expected;
    } cases[] = {
        {"/a/dir", "/a/dir", DropRefusal::IntoItself},
        {"/a/dir", "/a/dir/", DropRefusal::IntoItself},
        {"/a/dir/", "/a/dir/sub/deeper", DropRefusal::IntoItself},
        {"/a/file", "/a", DropRefusal::OntoItself},   // its own directory, the same name
        {"/a/dir", "/a/", DropRefusal::OntoItself},
        {"/file", "/", DropRefusal::OntoItself},
        {"/a/dir", "/a/dirt", DropRefusal::None},     // a sibling that starts alike
        {"/a/dir", "/b", DropRefusal::None},
        {"/a/dir/sub", "/a", DropRefusal::None},      // up into the parent's parent
        {"/a/file", "/a/other", DropRefusal::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ops::RefuseDrop(c.source, c.target), c.expected) << c.source << " -> " << c.target;
}

TEST(DropRulesTest, RemovableByTheLongestMountPoint)
{
    // The mounts are nested, fixed inside removable inside fixed, so a path can match up to three
    // of them.
    std::vector<platform::Drive> drives(3);
    drives[0] = {1, "/", "", "ext4", platform::DRIVE_FIXED, ""};
    drives[1] = {2, "/media/stick", "", "vfat", platform::DRIVE_REMOVABLE, ""};
    drives[2] = {3, "/media/stick/inner", "", "ext4", platform::DRIVE_FIXED, ""};
    EXPECT_FALSE(ops::OnRemovableDrive(drives, "/home/u/f"));
    EXPECT_TRUE(ops::OnRemovableDrive(drives, "/media/stick"));
    EXPECT_TRUE(ops::OnRemovableDrive(drives, "/media/stick/dir/f"));
    // "/", "/media/stick" and "/media/stick/inner" all lead to this path; the longest is fixed, so
    // the answer is false.
    EXPECT_FALSE(ops::OnRemovableDrive(drives, "/media/stick/inner/f"));
    // The text "/media/stick" starts this path too, but not as a whole path component. Only "/"
    // matches, and that is fixed.
    EXPECT_FALSE(ops::OnRemovableDrive(drives, "/media/sticky/f"));
    // With no drives nothing matches, which counts as not removable.
    EXPECT_FALSE(ops::OnRemovableDrive({}, "/media/stick/f"));
}

}  // namespace
