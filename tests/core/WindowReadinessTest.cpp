// Which commands a window still listing takes, and which service requests hold the whole
// program rather than the window that asked.
#include <gtest/gtest.h>

#include "core/ServiceThread.h"
#include "core/WindowReadiness.h"
#include "resources/ContextMenus.h"

namespace {

// Runs each command against a ready and a listing record. Switching a view, minimizing, help and
// abort go through while listing; refreshing, sorting, filtering, selecting and the file
// operations are refused.
TEST(WindowReadiness, AWindowStillListingRefusesWhatTouchesItsRecords)
{
    using namespace vdl;
    const struct {
        int command;
        bool takenWhileNotReady;
    } cases[] = {
        {CMD_ABORT, true},           {CMD_VIEW_ICON, true},     {CMD_VIEW_TEXT, true},
        {CMD_VIEW_DETAILS, true},    {CMD_TREE_VIEW_ICON, true}, {CMD_MINIMIZE, true},
        {CMD_HELP_INDEX, true},      {CMD_REFRESH, false},      {CMD_REFRESH_FILES, false},
        {CMD_REFRESH_TREE, false},   {CMD_SORT_NAME, false},    {CMD_SORT_DESCENDING, false},
        {CMD_DIRECTORIES_LAST, false}, {CMD_FILTER, false},     {CMD_USE_FILTER, false},
        {CMD_SELECT_ALL, false},     {CMD_DESELECT_ALL, false}, {CMD_SELECT_BY_FILTER, false},
        {CMD_COPY, false},           {CMD_MOVE, false},         {CMD_DELETE, false},
        {CMD_RENAME, false},         {CMD_VIEW_FILE, false},    {CMD_COPY_TO_CLIPBOARD, false},
        {CMD_CHANGE_ATTRIBUTES, false}, {CMD_CREATE_DIRECTORY, false}, {CMD_FIND_DUPLICATE, false},
        {CMD_GO_TO_DIRECTORY, false},
    };
    core::WindowRecord ready, listing;
    // One hold is enough to make the record not ready; the other record keeps its default and must
    // refuse none of these commands.
    listing.NotReadyHolds = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_FALSE(core::WindowRefuses(c.command, ready)) << "a ready window takes everything";
        EXPECT_EQ(core::WindowRefuses(c.command, listing), !c.takenWhileNotReady);
    }
    // The holds are a count, not a flag: a window with two of them must refuse just as with one,
    // so a test for exactly 1 would fail here.
    listing.NotReadyHolds = 2;  // a tree build and a second read
    EXPECT_TRUE(core::WindowRefuses(CMD_SORT_NAME, listing));
}

TEST(WindowReadiness, ListingsAndTreeReadsDoNotHoldTheProgram)
{
    using namespace vdl;
    // The false rows are requests during which the rest of the program stays usable. A new kind of
    // request needs a row here on the side it belongs to.
    const struct {
        ServiceMessage kind;
        bool holdsProgram;
    } cases[] = {
        {SM_LISTDIR, false},       {SM_BUILDTREE, false},      {SM_EXPANDBRANCH, false},
        {SM_READBRANCH, false},    {SM_SHOWLOGO, false},       {SM_ARCHIVERERROR, false},
        {SM_DROP, true},           {SM_COMPARE, true},         {SM_APPLYATTRIBUTES, true},
        {SM_OPENARCHIVEVIEW, true}, {SM_BUILDDIALOGTREE, true}, {SM_REFRESHBRANCH, true},
    };
    // The answer comes from the message kind alone, so no service thread has to be created.
    for (const auto& c : cases) EXPECT_EQ(core::ServiceThread::SetsBusy(c.kind), c.holdsProgram) << c.kind;
}

}  // namespace
