// The container as the user meets it: clicks, keys, editing, views, context menu, drag data.
#include "ui/Container.h"
#include "ui/StockIcons.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace {

using ui::Container;
using ui::ItemRecord;
using View = Container::View;

// Gives the tests a 600 by 400 container with four columns, a list of its records and a log of its
// emphasisChanged signals. A test fills it, shows it where positions on the screen matter, then
// acts through synthetic clicks and keys or through the container's own calls. The records are
// handed over in unique_ptrs and recs keeps plain pointers, so a test that inserts or removes
// records has to read recs again or keep off the entries that are gone.
class ContainerWidgetTest : public ::testing::Test {
protected:
    ContainerWidgetTest()
    {
        c.resize(600, 400);
        // The closing 1 is the layout index of the last column in the left pane: Icon and File
        // Name stand left, Size and Attr right. In the model each of them is one higher, as column
        // 0 is the view's own: Icon 1, File Name 2, Size 3, Attr 4.
        c.setColumns({{ui::ColumnField::Icon, "Icon"},
                      {ui::ColumnField::DisplayText, "File Name", Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft, true},
                      {ui::ColumnField::Size, "Size"},
                      {ui::ColumnField::AttrText, "Attr"}},
                     1);
        QObject::connect(&c, &Container::emphasisChanged, [this](ItemRecord* r, uint32_t bits) {
            notified.push_back({r, bits});
        });
    }

    // Record i is named "f" plus i and has the size i, which lets rules on the size pick known
    // rows. Nothing is cleared first: a second call adds records whose names start again at f0,
    // and recs is read back from the container to cover old and new.
    void fill(int count)
    {
        std::vector<std::unique_ptr<ItemRecord>> batch;
        for (int i = 0; i < count; ++i) batch.push_back(ui::MakeFileRecord("/d", "f" + std::to_string(i), 0, i));
        c.insertRecords(std::move(batch));
        recs = c.records();
    }

    // Positions from visualRect() mean something only after the view has been laid out, hence the
    // wait for the exposed window and the round of events after it.
    void show()
    {
        c.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&c));
        QApplication::processEvents();
    }

    // The split bar narrower than the left pane's columns: that pane can scroll sideways.
    void narrowLeftPane()
    {
        c.setSplitBarPosition(40);
        QApplication::processEvents();
    }

    // The centre of the record's cell, in viewport coordinates of the current view. The details
    // view takes the File Name cell, model column 2; the other views show a record through column
    // 0.
    QPoint pointOf(const ItemRecord* r) const
    {
        return c.currentView()->visualRect(c.model()->indexOf(r, c.view() == View::Details ? 2 : 0)).center();
    }

    // The event goes straight to the viewport and skips the window system. Tests that need what
    // the window system adds, such as hit testing through an overlay, send to the QWindow instead.
    void click(const ItemRecord* r, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(c.currentView()->viewport(), button, mods, pointOf(r));
    }

    // Reads the records' own bits and not the selection model, so a test can hold the two against
    // each other. The numbers are positions in recs, not rows of the view: with recs[0] filtered
    // out, the first record shown still counts as 1.
    std::vector<int> selectedRows() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < recs.size(); ++i)
            if (recs[i]->Attr & ui::Emphasis::Selected) out.push_back(int(i));
        return out;
    }

    Container c{1052};
    std::vector<ItemRecord*> recs;
    // The record and the bits of each emphasisChanged, in order of arrival. Tests empty it just
    // before the step they judge, so that setup does not count.
    std::vector<std::pair<ItemRecord*, uint32_t>> notified;
};

// Runs the same four clicks through two selection styles and several views, and after them
// compares the bits in the records with the selection model.
TEST_F(ContainerWidgetTest, ClicksSelectByStyleAndKeepBitsInSync)
{
    fill(6);
    show();
    const struct {
        Container::SelectionStyle style;
        View view;
        std::vector<int> afterTwoClicks;   // click 1, click 3
        std::vector<int> afterCtrlClick;   // then Ctrl+click 4
        std::vector<int> afterReclick;     // then click 1 again
    } cases[] = {
        {Container::SelectionStyle::Extended, View::Details, {3}, {3, 4}, {1}},
        {Container::SelectionStyle::Extended, View::Icon, {3}, {3, 4}, {1}},
        {Container::SelectionStyle::Multiple, View::Details, {1, 3}, {1, 3, 4}, {3, 4}},
        {Container::SelectionStyle::Multiple, View::Text, {1, 3}, {1, 3, 4}, {3, 4}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(int(t.view) * 10 + int(t.style));
        c.setSelectionStyle(t.style);
        c.setView(t.view);
        // The six records serve all four cases, so the last selection has to go first. In Multiple
        // style a click toggles: a leftover bit on record 1 would make the first click switch it
        // off.
        c.deselectAll();
        QApplication::processEvents();
        notified.clear();
        click(recs[1]);
        click(recs[3]);
        EXPECT_EQ(selectedRows(), t.afterTwoClicks);
        // The cursor goes with the click whatever the selection does: in both styles it stands on
        // record 3, the last one clicked.
        EXPECT_EQ(c.firstWith(ui::Emphasis::Cursored), recs[3]);
        click(recs[4], Qt::ControlModifier);
        EXPECT_EQ(selectedRows(), t.afterCtrlClick);
        // A plain click without Ctrl tells the styles apart. Extended replaces {3, 4} with {1};
        // Multiple toggles record 1 out of {1, 3, 4} and leaves {3, 4}.
        click(recs[1]);
        EXPECT_EQ(selectedRows(), t.afterReclick);
        EXPECT_FALSE(notified.empty());
        for (size_t i = 0; i < recs.size(); ++i)
            EXPECT_EQ(c.selectionModel()->isSelected(c.model()->indexOf(recs[i])), bool(recs[i]->Attr & ui::Emphasis::Selected));
    }
}

// One record at most is cursored, whichever way the cursor moves, and the container never names
// a cursored record that is gone.
TEST_F(ContainerWidgetTest, OneRecordIsCursoredAndItGoesWithItsRecord)
{
    // Walks the container's own chain instead of recs, because after a removal or a clear recs
    // still holds pointers to records that have left.
    const auto cursored = [this] {
        std::vector<ItemRecord*> out;
        for (ItemRecord* r = c.firstRecord(); r; r = c.nextRecord(r))
            if (r->has(ui::Emphasis::Cursored)) out.push_back(r);
        return out;
    };
    const struct {
        const char* name;
        std::function<void(std::vector<ItemRecord*>&)> act;
        int expected;  // index into the records, -1: none, -2: whichever the view moved to
    } cases[] = {
        {"set by the program", [this](auto& r) { c.setEmphasis(r[4], ui::Emphasis::Cursored, true); }, 4},
        {"moved by the view", [this](auto& r) {
             // NoUpdate moves the current index without touching the selection, so the cursored
             // bit must follow the current index by itself.
             c.selectionModel()->setCurrentIndex(c.model()->indexOf(r[1]), QItemSelectionModel::NoUpdate);
         }, 1},
        {"taken off", [this](auto& r) { c.setEmphasis(r[2], ui::Emphasis::Cursored, false); }, -1},
        {"record removed", [this](auto& r) { c.removeRecord(r[2]); }, -2},
        {"container cleared", [this](auto&) { c.clear(); }, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The last case may have removed records, so each one starts from six new ones and from a
        // recs that matches them.
        c.clear();
        fill(6);
        show();
        c.setEmphasis(recs[2], ui::Emphasis::Cursored, true);
        // Kept for the comparison of addresses below; after the removal it must not be
        // dereferenced.
        const ItemRecord* const before = recs[2];
        k.act(recs);
        ItemRecord* const named = c.firstWith(ui::Emphasis::Cursored);
        // Two cursored records would make the list longer than the one that firstWith() names, and
        // a bit left behind while firstWith() gives null would make it non-empty; both fail here.
        EXPECT_EQ(cursored(), named ? std::vector<ItemRecord*>{named} : std::vector<ItemRecord*>{});
        // After the removal the view may settle on a neighbour or on nothing. Either passes, as
        // long as the removed record is not the one named.
        if (k.expected == -2) EXPECT_NE(named, before);
        else EXPECT_EQ(named, k.expected < 0 ? nullptr : recs[size_t(k.expected)]);
    }
}

// The selection chain is the shown records with the selected bit, in container order, however
// the selection came about.
TEST_F(ContainerWidgetTest, SelectionChainHoldsTheShownSelectedRecords)
{
    using Select = std::function<void(std::vector<ItemRecord*>&)>;
    const auto on = [this](ItemRecord* r, uint32_t bits) { c.setEmphasis(r, bits, true); };
    const struct {
        const char* name;
        Select select;
        // Positions in recs, in ascending order. The second case selects 3 before 1 and still
        // expects {1, 3}; the rule on odd sizes picks 1, 3 and 5 out of the sizes 0 to 5.
        std::vector<int> expected;
    } cases[] = {
        {"nothing selected", [](auto&) {}, {}},
        {"two selected", [&](auto& r) { on(r[3], ui::Emphasis::Selected); on(r[1], ui::Emphasis::Selected); }, {1, 3}},
        {"a selected one hidden", [&](auto& r) { on(r[1], ui::Emphasis::Selected); on(r[1], ui::Emphasis::Filtered); }, {}},
        // Hiding a record deselects it: shown again, it is not selected.
        {"a selected one hidden and shown again", [&](auto& r) {
             on(r[2], ui::Emphasis::Selected);
             on(r[2], ui::Emphasis::Filtered);
             c.setEmphasis(r[2], ui::Emphasis::Filtered, false);
             on(r[4], ui::Emphasis::Selected);
         }, {4}},
        {"all, then none", [this](auto&) { c.selectAll(); c.deselectAll(); }, {}},
        {"by a rule", [this](auto&) { c.selectWhere([](const ItemRecord& r) { return r.Size % 2 == 1; }); }, {1, 3, 5}},
    };
    c.setSelectionStyle(Container::SelectionStyle::Multiple);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.clear();
        fill(6);
        // This test shows no window, so the chain has to come out right without a view on the
        // screen.
        k.select(recs);
        std::vector<ItemRecord*> expected;
        // The positions become pointers inside the loop because the records are new in each case.
        for (int i : k.expected) expected.push_back(recs[size_t(i)]);
        EXPECT_EQ(ui::GetSelectionChain(&c), expected);
    }
}

// Emphasis set by the program must reach the selection model but raise no emphasisChanged, unlike
// a user's click. Listeners can then set bits themselves without hearing their own change back.
TEST_F(ContainerWidgetTest, ProgramEmphasisShowsInTheViewWithoutNotifying)
{
    fill(5);
    c.setSelectionStyle(Container::SelectionStyle::Extended);
    show();
    notified.clear();
    c.setEmphasis(recs[2], ui::Emphasis::Selected | ui::Emphasis::Cursored, true);
    c.setEmphasis(recs[4], ui::Emphasis::Selected, true);
    // The empty braces are an invalid parent index, that is, the top level of the model.
    EXPECT_TRUE(c.selectionModel()->isRowSelected(2, {}));
    EXPECT_TRUE(c.selectionModel()->isRowSelected(4, {}));
    EXPECT_EQ(c.selectionModel()->currentIndex().row(), 2);
    EXPECT_TRUE(notified.empty());

    // The view state follows the bits across view changes and a refilter.
    c.setView(View::Icon);
    // Record 4 is selected but not cursored and record 2 is both, so the checks after the rebuild
    // catch a loss of the selection and a loss of the current row separately.
    c.refilter();
    EXPECT_TRUE(c.selectionModel()->isSelected(c.model()->indexOf(recs[4])));
    EXPECT_EQ(c.selectionModel()->currentIndex().row(), 2);

    // With record 0 hidden, selectAll() reaches four of the five. The bits name positions 1 to 4
    // of recs, and record 0 must stay without the bit although it is still in the container.
    c.setFilter([&](const ItemRecord& r) { return &r != recs[0]; });
    c.selectAll();
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(c.selectionModel()->selectedRows().size(), 4);
    c.deselectAll();
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_TRUE(c.selectionModel()->selectedIndexes().isEmpty());
}

// Replaces one selection full of gaps with another, in a container large enough that the rows form
// a great many separate ranges. Bits and selection model must agree afterwards, and the program's
// own change raises no signal.
TEST_F(ContainerWidgetTest, AScatteredSelectionReplacesAnotherInBitsAndView)
{
    fill(3000);
    c.setSelectionStyle(Container::SelectionStyle::Extended);
    show();
    notified.clear();
    // fill() gives record i the size i.
    c.selectWhere([](const ItemRecord& r) { return r.Size % 2 == 1; });
    // The rule replaces the selection instead of adding to it. The first call takes the 1500 odd
    // sizes, this one the 1000 multiples of three: record 3 stays, record 1 goes, record 0 comes
    // in.
    c.selectWhere([](const ItemRecord& r) { return r.Size % 3 == 0; });
    std::vector<int> expected;
    for (int row = 0; row < 3000; row += 3) expected.push_back(row);
    EXPECT_EQ(selectedRows(), expected);
    // Whole rows, in both panes' columns alike.
    EXPECT_EQ(c.selectionModel()->selectedRows(0).size(), qsizetype(expected.size()));
    EXPECT_EQ(c.selectionModel()->selectedRows(c.model()->columnCount() - 1).size(), qsizetype(expected.size()));
    // Row 1 belonged to the first selection alone, so it shows whether the old ranges were really
    // taken away.
    EXPECT_FALSE(c.selectionModel()->isRowSelected(1, {}));
    EXPECT_TRUE(notified.empty());
}

// Follows an edit through its three ends: Return with the hook refusing, Escape, and Return with
// the hook agreeing. A record marked read-only must not open an editor at all.
TEST_F(ContainerWidgetTest, InPlaceEditingHonoursHookEscapeAndReadOnly)
{
    fill(3);
    show();
    // The text and the success flag of each endEdit, in order.
    std::vector<std::pair<QString, bool>> ends;
    int begins = 0;
    QObject::connect(&c, &Container::beginEdit, [&](ItemRecord*) { ++begins; });
    QObject::connect(&c, &Container::endEdit, [&](ItemRecord*, const QString& t, bool ok) { ends.push_back({t, ok}); });
    // The hook reads this by reference, so the test switches between refusing and accepting
    // without installing another hook.
    bool allow = false;
    int hookCalls = 0;
    c.setReallocateTextHook([&](ItemRecord&, const QString&) {
        ++hookCalls;
        return allow;
    });
    const auto typeInto = [&](const QString& text, Qt::Key finish) {
        // A closed editor stays a child until its deferred delete is delivered, and
        // processEvents() does not do that here. Without this line the search by name could find
        // the old editor and type into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the last editor
        auto* editor = c.findChild<QLineEdit*>("32762");
        ASSERT_NE(editor, nullptr);
        // Typing then replaces the name; otherwise the keys could be added to the old text.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, finish);
        QApplication::processEvents();
    };
    // Both rounds use the same records. Record 0 is refused or escaped each time and so is still
    // "f0" in the second round.
    for (View view : {View::Details, View::Text}) {
        SCOPED_TRACE(int(view));
        c.setView(view);
        ends.clear();
        hookCalls = 0;
        ASSERT_TRUE(c.editRecord(recs[0]));
        // Only the program opens an editor: Tab neither carries it to a neighbour nor ends it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit* opened = c.findChild<QLineEdit*>("32762");
        ASSERT_NE(opened, nullptr);
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) QTest::keyClick(opened, key);
        QApplication::processEvents();
        EXPECT_TRUE(c.isEditing());
        EXPECT_EQ(c.findChild<QLineEdit*>("32762"), opened);
        allow = false;
        // The refused text is still reported: endEdit carries "refused" with false, while the
        // record keeps its name.
        typeInto("refused", Qt::Key_Return);
        EXPECT_EQ(recs[0]->displayText(), "f0");
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0], std::make_pair(QString("refused"), false));

        ASSERT_TRUE(c.editRecord(recs[0]));
        typeInto("escaped", Qt::Key_Escape);
        EXPECT_EQ(recs[0]->displayText(), "f0");
        // Still the one call from the refused Return: Escape ends the edit without asking the
        // hook.
        EXPECT_EQ(hookCalls, 1);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_FALSE(ends[1].second);

        ASSERT_TRUE(c.editRecord(recs[1]));
        allow = true;
        // The two views use different names, so the second round cannot pass on the name that the
        // first one left in the record.
        typeInto(view == View::Details ? "g1" : "h1", Qt::Key_Return);
        EXPECT_EQ(recs[1]->displayText(), view == View::Details ? "g1" : "h1");
        EXPECT_EQ(c.model()->indexOf(recs[1]).data().toString(), recs[1]->displayText());
        EXPECT_FALSE(c.isEditing());
    }
    // Three edits opened in each of two views make six; the keys Tab and Backtab in between began
    // none.
    EXPECT_EQ(begins, 6);

    recs[2]->Attr |= ui::Emphasis::ReadOnlyText;
    // Clears away the last closed editor, which the search below would otherwise report as an open
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(c.editRecord(recs[2]));
    EXPECT_EQ(c.findChild<QLineEdit*>("32762"), nullptr);
    // The refused call must not announce a beginning either, or a listener would wait for an end
    // that does not come.
    EXPECT_EQ(begins, 6);
}

// Each change here takes the open editor away from under the user. The container must then report
// one end for the edited record and be ready for the next edit, or renaming would stay blocked.
TEST_F(ContainerWidgetTest, EditEndsWhenTheViewDropsTheEditor)
{
    fill(200);
    show();
    std::vector<ItemRecord*> ends;
    QObject::connect(&c, &Container::endEdit, [&](ItemRecord* r, const QString&, bool) { ends.push_back(r); });
    // The even positions from 2 to 198, 99 records with gaps between them, so they cannot be
    // removed as one block. Position 0 is left out because it is the record being edited. The
    // removal is the last case, as recs is not read again afterwards.
    const std::vector<ItemRecord*> scattered = [&] {
        std::vector<ItemRecord*> out;
        for (size_t i = 2; i < recs.size(); i += 2) out.push_back(recs[i]);
        return out;
    }();
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"refilter", [&] { c.refilter(); }},
        {"filter", [&] { c.setFilter([&](const ItemRecord& r) { return &r != recs[1]; }); }},
        {"columns", [&] { c.setColumns(std::vector<ui::ColumnSpec>(c.columns()), 1); }},
        {"view", [&] { c.setView(c.view() == View::Text ? View::Details : View::Text); }},
        {"scattered removal", [&] { c.removeRecords(scattered); }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // The Escape at the foot of the loop ends an edit too, so the list has to be emptied for
        // each case.
        ends.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(c.editRecord(recs[0]));
        t.change();
        QApplication::processEvents();
        // The edit ends once, the record keeps its text, and the next rename can begin.
        EXPECT_FALSE(c.isEditing());
        EXPECT_EQ(ends, std::vector<ItemRecord*>{recs[0]});
        EXPECT_EQ(recs[0]->displayText(), "f0");
        EXPECT_TRUE(c.editRecord(recs[0]));
        // Closes the second edit, which was opened just to prove that it can be. Left open, it
        // would stand in the way of the editRecord() at the top of the next case.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        if (QWidget* editor = QApplication::focusWidget()) QApplication::sendEvent(editor, &esc);
        QApplication::processEvents();
        EXPECT_FALSE(c.isEditing());
    }
}

// Compares a picture of each view without records with one of the same view holding a thousand. A
// view that draws nothing would give two equal pictures.
TEST_F(ContainerWidgetTest, EveryViewRendersAThousandRecords)
{
    show();
    // The events must run between the switch and the grab, so that the picture shows the finished
    // layout of the new view.
    const auto grabOf = [&](View view, bool icons) {
        c.setView(view, icons);
        QApplication::processEvents();
        return c.grab().toImage();
    };
    const struct {
        View view;
        bool icons;
    } views[] = {{View::Icon, false}, {View::Text, false}, {View::Details, false}, {View::Tree, false}, {View::Tree, true}};
    std::vector<QImage> empty;
    // The reference pictures have to be taken before fill(), in the order of the table, because
    // the loop below pairs them by index.
    for (const auto& v : views) empty.push_back(grabOf(v.view, v.icons));
    fill(1000);
    for (ItemRecord* r : recs) r->Icon = ui::StockIcons::get().DefaultFileIcon;
    for (size_t i = 0; i < std::size(views); ++i) {
        SCOPED_TRACE(i);
        const QImage shown = grabOf(views[i].view, views[i].icons);
        EXPECT_FALSE(shown.isNull());
        EXPECT_NE(shown, empty[i]);
        // In the details view this takes model column 1, the icon, which is the first column of
        // the layout; the other views place the whole record through column 0.
        const QRect first = c.currentView()->visualRect(c.model()->indexOf(recs[0], c.view() == View::Details ? 1 : 0));
        EXPECT_TRUE(c.currentView()->viewport()->rect().intersects(first));
        // The last record is laid out too (far away, but placed).
        EXPECT_TRUE(c.currentView()->visualRect(c.model()->indexOf(recs.back(), 0)).isValid() ||
                    c.view() == View::Details);
    }
}

// Checks the split in its two senses: the width of the left pane, and which columns each pane
// hides. Both panes look at the same model, and a column belongs to the pane that does not hide
// it.
TEST_F(ContainerWidgetTest, DetailsViewSplitsAtTheSetPosition)
{
    fill(3);
    show();
    c.setSplitBarPosition(180);
    QApplication::processEvents();
    EXPECT_EQ(c.splitter()->sizes().value(0), 180);
    EXPECT_FALSE(c.detailsLeft()->isColumnHidden(1));   // Icon
    EXPECT_FALSE(c.detailsLeft()->isColumnHidden(2));   // File Name, last of the left pane
    EXPECT_TRUE(c.detailsLeft()->isColumnHidden(3));
    EXPECT_FALSE(c.detailsRight()->isColumnHidden(3));  // Size
    EXPECT_TRUE(c.detailsRight()->isColumnHidden(2));
    // Both panes scroll together.
    fill(500);
    QApplication::processEvents();
    // The 503 records and the events before this give the scroll bar its range. With the first
    // three alone, 40 would be cut back to the maximum and prove nothing.
    c.detailsRight()->verticalScrollBar()->setValue(40);
    EXPECT_EQ(c.detailsLeft()->verticalScrollBar()->value(), 40);
}

// Icons can need taller rows than text, so a pane that took its row height from its own columns
// alone would drift away from the other.
TEST_F(ContainerWidgetTest, DetailsPanesKeepTheirRowsLevel)
{
    // The names alone on the left, the icons on the right: the rows must still line up.
    c.setColumns({{ui::ColumnField::DisplayText, "File Name", Qt::AlignLeft | Qt::AlignVCenter},
                  {ui::ColumnField::Icon, "Icon"},
                  {ui::ColumnField::Size, "Size"}},
                 0);
    fill(20);
    for (ItemRecord* r : recs) r->Icon = ui::StockIcons::get().DefaultFileIcon;
    show();
    QApplication::processEvents();
    // Model column 0 is the view's own; the columns of the layout follow it.
    const QRect name = c.detailsLeft()->visualRect(c.model()->index(12, 1));
    // Row 12 is far enough down for small differences to add up: one pixel per row would already
    // put the tops 12 pixels apart.
    const QRect icon = c.detailsRight()->visualRect(c.model()->index(12, 2));
    EXPECT_EQ(name.top(), icon.top());
    EXPECT_EQ(name.height(), icon.height());
    EXPECT_GE(icon.height(), c.iconSize());
}

// A resize must not make the panes lay out every row again (a million rows took a sixth of a
// second per resize event); a new row height must still reach them.
TEST_F(ContainerWidgetTest, DetailsPanesLayOutAgainOnlyWhenTheRowHeightChanges)
{
    fill(50);
    show();
    // Counts sizeHintChanged of both delegates together, the signal that makes an item view lay
    // its rows out again.
    int announced = 0;
    for (ui::DetailsPane* pane : {c.detailsLeft(), c.detailsRight()})
        QObject::connect(pane->itemDelegate(), &QAbstractItemDelegate::sizeHintChanged, [&] { ++announced; });
    for (int width : {640, 700, 500}) {
        c.resize(width, 380);
        QApplication::processEvents();
    }
    EXPECT_EQ(announced, 0);
    c.setIconSize(40);
    QApplication::processEvents();
    // One announcement from each pane. A count of 1 would mean that one of them kept its old row
    // height, a higher one that work was done twice.
    EXPECT_EQ(announced, 2);
    const QRect row = c.detailsRight()->visualRect(c.model()->index(5, 3));
    // The row is 4 pixels higher than the 40-pixel icon.
    EXPECT_EQ(row.height(), 44);
    EXPECT_EQ(c.detailsLeft()->visualRect(c.model()->index(5, 2)).top(), row.top());
}

// A click on a size makes a column current that the left pane hides. Bringing that index into view
// must not move the left pane sideways and push the names out of sight.
TEST_F(ContainerWidgetTest, ClickInTheRightPaneLeavesTheLeftPaneScrolled)
{
    fill(30);
    show();
    narrowLeftPane();
    ui::DetailsPane* left = c.detailsLeft();
    ui::DetailsPane* right = c.detailsRight();
    // Without room to scroll, the comparisons below would hold whatever the panes did.
    ASSERT_GT(left->horizontalScrollBar()->maximum(), 0);
    const int before = left->horizontalScrollBar()->value();
    for (int row : {3, 7}) {
        const QModelIndex size = c.model()->index(row, 3);
        QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, right->visualRect(size).center());
        QApplication::processEvents();
        // Proves that the click landed: the current index is the Size cell itself, column 3, and
        // not the name beside it.
        ASSERT_EQ(c.selectionModel()->currentIndex(), size);
        EXPECT_EQ(left->horizontalScrollBar()->value(), before);
        EXPECT_TRUE(left->viewport()->rect().intersects(left->visualRect(c.model()->index(row, 2))));
    }
}

// The panes move by records: Home and End reach the first and last one, Left and Right
// scroll sideways and keep the record, and keys bring the record into view also while the
// current column is one the pane hides (after a click in the other pane).
TEST_F(ContainerWidgetTest, DetailsPaneKeysMoveByRecords)
{
    fill(200);
    show();
    narrowLeftPane();
    ui::DetailsPane* left = c.detailsLeft();
    ui::DetailsPane* right = c.detailsRight();
    ASSERT_GT(left->horizontalScrollBar()->maximum(), 0);
    // Makes a Size cell current in row 3. The keys then go to the left pane, which hides that
    // column, and this is the case where moving the cursor could fail to scroll.
    QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, right->visualRect(c.model()->index(3, 3)).center());
    left->setFocus();
    const auto currentRow = [&] { return c.selectionModel()->currentIndex().row(); };
    // In view in both panes, at the same height.
    const auto shown = [&](int row) {
        const QRect r = right->visualRect(c.model()->index(row, 3));
        return right->viewport()->rect().intersects(r) && left->visualRect(c.model()->index(row, 2)).top() == r.top();
    };
    for (int i = 0; i < 3; ++i) QTest::keyClick(left, Qt::Key_PageDown);
    // Starting from row 3, the three pages must together cover more than 27 rows.
    EXPECT_GT(currentRow(), 30);
    EXPECT_TRUE(shown(currentRow()));
    QTest::keyClick(left, Qt::Key_End);
    EXPECT_EQ(currentRow(), 199);
    EXPECT_TRUE(shown(199));
    QTest::keyClick(left, Qt::Key_Home);
    EXPECT_EQ(currentRow(), 0);
    EXPECT_TRUE(shown(0));
    // Measured after Home, as the place that Right must leave and Left must come back to.
    const int before = left->horizontalScrollBar()->value();
    QTest::keyClick(left, Qt::Key_Right);
    EXPECT_GT(left->horizontalScrollBar()->value(), before);
    QTest::keyClick(left, Qt::Key_Left);
    EXPECT_EQ(left->horizontalScrollBar()->value(), before);
    EXPECT_EQ(currentRow(), 0);
    // Home selected the first record along with moving to it, and the sideways keys have changed
    // neither the selection nor the row.
    EXPECT_EQ(selectedRows(), std::vector<int>{0});
}

TEST_F(ContainerWidgetTest, LayoutChangesLogNoWarnings)
{
    fill(40);
    show();  // before listening: the offscreen platform warns about the first window it shows
    // A message handler is a plain function pointer, so the lambda cannot capture and needs a
    // static to write to. A static outlives the test, hence the clear() for repeated runs.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Debug and info messages are dropped; warnings and anything graver are kept. Nothing is
        // passed on to the previous handler meanwhile.
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
    });
    // Details stands at both ends of the list, so the way back into it from another view is
    // covered as well.
    for (View v : {View::Details, View::Icon, View::Text, View::Tree, View::Details}) {
        c.setView(v);
        c.setLineSpacing(3);
        c.setIconSize(24);
        c.setColumns({{ui::ColumnField::Icon, "Icon"}, {ui::ColumnField::DisplayText, "File Name"}, {ui::ColumnField::Size, "Size"}}, 1);
        QApplication::processEvents();
    }
    // The spacing changes once more with no records left, as a layout of an empty view can go
    // wrong in its own way.
    c.clear();
    c.setLineSpacing(0);
    QApplication::processEvents();
    // The handler belongs to the whole process and must be put back, or later tests would lose
    // their messages to this list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// Asks for the menu in three ways in each view: on a record, on empty ground and by keyboard. The
// record is named in the first, null stands for the other two.
TEST_F(ContainerWidgetTest, ContextMenuNamesTheRecordUnderThePointer)
{
    fill(4);
    show();
    std::vector<ItemRecord*> asked;
    QObject::connect(&c, &Container::contextMenuRequested, [&](ItemRecord* r, const QPoint&) { asked.push_back(r); });
    for (View view : {View::Details, View::Icon}) {
        c.setView(view);
        QApplication::processEvents();
        asked.clear();
        c.setSelectionStyle(Container::SelectionStyle::Extended);
        click(recs[0]);
        click(recs[2], {}, Qt::RightButton);
        // Near the lower right corner of the 600 by 400 container, well away from its four
        // records.
        QTest::mouseClick(c.currentView()->viewport(), Qt::RightButton, {}, QPoint(590, 380));
        // The keyboard request names no record, even though the click on record 0 has selected it.
        QTest::keyClick(c.currentView(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_EQ(asked, (std::vector<ItemRecord*>{recs[2], nullptr, nullptr}));
        EXPECT_EQ(selectedRows(), std::vector<int>{0});  // button 2 leaves the selection alone
    }
}

TEST_F(ContainerWidgetTest, ColumnTitlesAskForAMenuMarkedAsTheirs)
{
    fill(4);
    show();
    ASSERT_TRUE(c.detailsRight()->isVisible());
    std::vector<std::pair<ItemRecord*, bool>> asked;  // the record, and whether the titles asked
    QObject::connect(&c, &Container::contextMenuRequested,
                     [&](ItemRecord* r, const QPoint&) { asked.push_back({r, c.contextMenuOnTitles()}); });
    // Through the window system, which turns button 2 into the titles' context-menu event.
    QWindow* window = c.windowHandle();
    ASSERT_NE(window, nullptr);
    // Each pane has a header of its own, and a press on either must raise the request.
    for (ui::DetailsPane* pane : {c.detailsLeft(), c.detailsRight()}) {
        QHeaderView* titles = pane->header();
        ASSERT_TRUE(titles->isVisible());
        // The header's viewport lies several widgets deep, so the point goes through global
        // coordinates to reach those of the window.
        const QPoint at = window->mapFromGlobal(titles->viewport()->mapToGlobal(QPoint(5, titles->height() / 2)));
        QTest::mousePress(window, Qt::RightButton, {}, at);
        QTest::mouseRelease(window, Qt::RightButton, {}, at);
    }
    click(recs[1], {}, Qt::RightButton);
    // One request for each header, without a record and marked as from the titles, then one for
    // the record with the mark off. A mark left standing would make the last entry true.
    const std::vector<std::pair<ItemRecord*, bool>> expected = {{nullptr, true}, {nullptr, true}, {recs[1], false}};
    EXPECT_EQ(asked, expected);
    EXPECT_FALSE(c.contextMenuOnTitles());  // only while the request is delivered
    EXPECT_TRUE(selectedRows().empty());

    c.setSourceEmphasis(true);
    EXPECT_TRUE(c.hasSourceEmphasis());
    // The emphasis frame lies over the views and lets the mouse through to them.
    const QPoint onRecord = window->mapFromGlobal(c.currentView()->viewport()->mapToGlobal(pointOf(recs[2])));
    // Sent to the window so that the lookup of the widget under the pointer takes part. A click
    // sent to the viewport directly would pass the frame by and prove nothing about it.
    QTest::mouseClick(window, Qt::LeftButton, {}, onRecord);
    EXPECT_EQ(selectedRows(), std::vector<int>{2});
    c.setSourceEmphasis(false);
    EXPECT_FALSE(c.hasSourceEmphasis());
}

TEST_F(ContainerWidgetTest, EnterByKeyAndDoubleClick)
{
    fill(3);
    show();
    std::vector<ItemRecord*> entered;
    QObject::connect(&c, &Container::enter, [&](ItemRecord* r) { entered.push_back(r); });
    click(recs[1]);
    QTest::keyClick(c.currentView(), Qt::Key_Return);
    QTest::mouseDClick(c.currentView()->viewport(), Qt::LeftButton, {}, pointOf(recs[2]));
    // Exactly two entries: the single click on record 1 enters nothing, Return takes that record
    // because the cursor is on it, and the double click takes the one under the pointer.
    EXPECT_EQ(entered, (std::vector<ItemRecord*>{recs[1], recs[2]}));
}

TEST_F(ContainerWidgetTest, DragDataCarriesExactPathsAndRecords)
{
    // The two last bytes of the stem are not valid UTF-8, so a path that passed through a QString
    // on its way could not come back the same. In the URI list they must stand as %FF%FE, and the
    // spaces as %20.
    const std::string odd = "with space \xff\xfe.txt";
    c.insertRecord(ui::MakeFileRecord("/tmp/d ir", odd, 0));
    c.insertRecord(ui::MakeFileRecord("/tmp", "plain", 0));
    recs = c.records();
    c.setSelectionStyle(Container::SelectionStyle::Multiple);
    for (ItemRecord* r : recs) c.setEmphasis(r, ui::Emphasis::Selected, true);
    // What a drag from the view carries: the model's data for the selected indexes.
    std::unique_ptr<QMimeData> mime(c.model()->mimeData(c.selectionModel()->selectedIndexes()));
    ASSERT_TRUE(mime);
    ASSERT_TRUE(mime->hasFormat("text/uri-list"));
    const QByteArray uris = mime->data("text/uri-list");
    EXPECT_TRUE(uris.contains("file:///tmp/d%20ir/with%20space%20%FF%FE.txt")) << uris.constData();
    ASSERT_EQ(mime->urls().size(), 2);
    EXPECT_EQ(ui::LocalPathFromUrl(mime->urls()[0]), "/tmp/d ir/" + odd);
    EXPECT_EQ(ui::LocalPathFromUrl(mime->urls()[1]), "/tmp/plain");

    // Beside the URIs, which any program can read, the drag carries a payload of its own that
    // leads back to the container and its records.
    const auto payload = ui::DecodeDragRecords(mime.get());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->containerId, 1052);
    EXPECT_EQ(Container::fromDragRecords(*payload), &c);
    EXPECT_EQ(c.resolveDragRecords(*payload), recs);
    // A record removed since the drag started is not resolved.
    c.removeRecord(recs[0]);
    // The payload still lists both records, so the container has to check each against those it
    // holds now.
    EXPECT_EQ(c.resolveDragRecords(*payload), std::vector<ItemRecord*>{recs[1]});
    Container other{1050};
    // A container that the records do not belong to resolves none of them.
    EXPECT_TRUE(other.resolveDragRecords(*payload).empty());
}

// A drag begun with the mouse as the view sees it: press on the record, then move far enough.
struct CapturedDrag {
    // Stays false when the container starts no drag; the other members then keep their defaults
    // and paths is empty.
    bool started = false;
    std::vector<std::string> paths;
    std::optional<ui::DragRecords> payload;
    QSize image;
    QPoint hotSpot;
};

// Plays a drag with a runner in place of the real one. The runner notes what the drag carries and
// returns at once, where a real drag would wait for a drop. It writes to a local by reference, so
// it has to be taken out again before this returns.
CapturedDrag DragWithMouse(Container& c, const QPoint& from)
{
    CapturedDrag seen;
    Container::DragRunner previous = Container::setDragRunner([&](QDrag& drag, Qt::DropActions actions) {
        seen.started = true;
        seen.paths = ui::DroppedPaths(drag.mimeData());
        seen.payload = ui::DecodeDragRecords(drag.mimeData());
        seen.image = drag.pixmap().size();
        seen.hotSpot = drag.hotSpot();
        EXPECT_TRUE(actions & Qt::MoveAction);
    });
    QWidget* viewport = c.currentView()->viewport();
    // The pointer then moves down in steps of 15 pixels, 60 at most, to get past the distance at
    // which a press becomes a drag. The steps end with the first drag, or further ones could start
    // another.
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A real drag takes the mouse from its start to the drop.
    for (int step = 1; step <= 4 && !seen.started; ++step) QTest::mouseMove(viewport, from + QPoint(0, step * 15));
    // Lets the view leave its pressed state before the next drag of the same test.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
    // The runner is static, shared by all containers, so the previous one goes back for the tests
    // that follow.
    Container::setDragRunner(std::move(previous));
    return seen;
}

TEST_F(ContainerWidgetTest, DragTakesTheRecordItBeganOnAloneUnlessItWasSelected)
{
    fill(6);
    c.setSelectionStyle(Container::SelectionStyle::Multiple);
    show();
    // Leaves out record 0 and, in the middle of the selection, record 3, on which the first drag
    // begins.
    for (int i : {1, 2, 4, 5}) c.setEmphasis(recs[size_t(i)], ui::Emphasis::Selected, true);
    const auto pathsOf = [&](std::initializer_list<int> rows) {
        std::vector<std::string> out;
        for (int i : rows) out.push_back(recs[size_t(i)]->fullPath());
        return out;
    };

    // An unselected record drags alone, becoming selected and cursored.
    CapturedDrag alone = DragWithMouse(c, pointOf(recs[3]));
    ASSERT_TRUE(alone.started);
    // Records 1, 2, 4 and 5 are selected at this point and stay behind. Record 3 joins their
    // selection instead of replacing it, which is why the second drag carries five.
    EXPECT_EQ(alone.paths, pathsOf({3}));
    ASSERT_TRUE(alone.payload);
    EXPECT_EQ(c.resolveDragRecords(*alone.payload), std::vector<ItemRecord*>{recs[3]});
    EXPECT_TRUE(recs[3]->has(ui::Emphasis::Selected | ui::Emphasis::Cursored));
    const int side = Container::menuBarHeight();
    EXPECT_EQ(alone.image, QSize(side, side));  // one image at the menu bar's height

    // A selected record drags the whole selection, in container order.
    CapturedDrag all = DragWithMouse(c, pointOf(recs[4]));
    ASSERT_TRUE(all.started);
    // The drag begins on record 4, yet the list starts with 1: the order is that of the container,
    // not of the pointer.
    EXPECT_EQ(all.paths, pathsOf({1, 2, 3, 4, 5}));
    EXPECT_EQ(c.resolveDragRecords(*all.payload), (std::vector<ItemRecord*>{recs[1], recs[2], recs[3], recs[4], recs[5]}));
    // Four images from the fourth item on: 6 pixels apart from -6 to 12.
    EXPECT_EQ(all.image, QSize(side + 18, side + 18));
    // The spot lies 6 pixels in from the left edge and 6 up from the lower one: side + 18 - 6 =
    // side + 12.
    EXPECT_EQ(all.hotSpot, QPoint(6, side + 12));

    // The up entry is never carried: alone it starts no drag, in the selection it stays behind.
    ItemRecord* up = c.insertRecord(ui::MakeFileRecord("/d", "..", ui::FileAttr::Directory));
    // The new entry needs its place in the layout before pointOf() can find it.
    QApplication::processEvents();
    EXPECT_FALSE(DragWithMouse(c, pointOf(up)).started);
    c.setEmphasis(up, ui::Emphasis::Selected, true);
    // Six records are selected now, but the drag still carries five.
    EXPECT_EQ(DragWithMouse(c, pointOf(recs[4])).paths, pathsOf({1, 2, 3, 4, 5}));

    // Nothing dragged from a container that starts no drags.
    c.setDragStartEnabled(false);
    // The same press on a selected record started a drag a moment ago, so the switch alone makes
    // the difference.
    EXPECT_FALSE(DragWithMouse(c, pointOf(recs[4])).started);
}

// Takes the settings of one container over into another, first with a mask that names all three
// changed values, then with one that names the window attributes alone.
TEST_F(ContainerWidgetTest, SettingsRoundTripNamesTheSameView)
{
    c.setView(View::Tree, true);
    c.setSplitBarPosition(222);
    c.setLineSpacing(3);
    const ui::ContainerSettings s = c.settings();
    EXPECT_EQ(s.windowAttributes & ui::CnrAttr::ViewBits, ui::CnrAttr::CV_TREE | ui::CnrAttr::CV_ICON);
    Container copy{1051};
    copy.applySettings(s, ui::CnrMask::CMA_FLWINDOWATTR | ui::CnrMask::CMA_LINESPACING | ui::CnrMask::CMA_XVERTSPLITBAR);
    EXPECT_EQ(copy.view(), View::Tree);
    EXPECT_TRUE(copy.treeIcons());
    EXPECT_EQ(copy.splitBarPosition(), 222);
    EXPECT_EQ(copy.lineSpacing(), 3);
    EXPECT_EQ(copy.settings().windowAttributes, s.windowAttributes);

    // The 5 and 9 are in fields that the mask leaves out, so the view changes to text while 222
    // and 3 stay as they were.
    copy.applySettings({ui::CnrAttr::CV_TEXT | ui::CnrAttr::CV_FLOW, 5, 9}, ui::CnrMask::CMA_FLWINDOWATTR);
    EXPECT_EQ(copy.view(), View::Text);
    EXPECT_EQ(copy.splitBarPosition(), 222);  // not in the mask
    EXPECT_EQ(copy.lineSpacing(), 3);
}

// Goes through a tree that is read as it is opened: expanding a node reports it once, after which
// its placeholder child is replaced and a filter rebuilds the rows. The node must stay open
// without a second report, or it would be read again.
TEST_F(ContainerWidgetTest, TreeExpansionNotifiesAndSurvivesRefilter)
{
    c.setView(View::Tree);
    ItemRecord* root = c.insertRecord(ui::MakeFileRecord("/", "r", ui::FileAttr::Directory));
    // A node without children has nothing to expand, so the placeholder is what lets the key below
    // open it.
    c.insertRecord(ui::MakeFileRecord("/r", "placeholder", ui::FileAttr::Directory), root);
    ItemRecord* other = c.insertRecord(ui::MakeFileRecord("/", "o", ui::FileAttr::Directory));
    show();
    std::vector<ItemRecord*> opened;
    QObject::connect(&c, &Container::expanded, [&](ItemRecord* r) { opened.push_back(r); });
    // The user opens the node with the keyboard.
    c.setEmphasis(root, ui::Emphasis::Cursored, true);
    QTest::keyClick(c.treeView(), Qt::Key_Right);
    EXPECT_EQ(opened, std::vector<ItemRecord*>{root});
    EXPECT_TRUE(c.treeView()->isExpanded(c.model()->indexOf(root)));
    // Lazy reading replaces the placeholder.
    c.clearChildren(root);
    // The vector is built in a lambda because an initializer list copies its elements, and a
    // unique_ptr cannot be copied.
    c.insertRecords([] {
        std::vector<std::unique_ptr<ItemRecord>> v;
        v.push_back(ui::MakeFileRecord("/r", "real", ui::FileAttr::Directory));
        return v;
    }(), root);
    c.setFilter([&](const ItemRecord& r) { return &r != other; });
    EXPECT_TRUE(c.treeView()->isExpanded(c.model()->indexOf(root)));
    EXPECT_EQ(opened.size(), 1u);
    // The filter has hidden the other top-level record, which leaves the opened one.
    EXPECT_EQ(c.model()->rowCount(), 1);
}

}  // namespace
