// F1 in a file window finds the file window's help panel from wherever the focus is inside it.
#include "files/FileWindow.h"
#include "files/OpenFileWindow.h"
#include "fixtures/ProgramFixture.h"
#include "shell/Help.h"
#include "ui/Container.h"
#include "ui/StatusLine.h"

#include <QAbstractItemView>
#include <sys/stat.h>

namespace {

using FileWindowHelp = fixtures::ProgramFixture;

TEST_F(FileWindowHelp, FocusInsideTheWindowShowsItsPanel)
{
    const std::string dir = path("d");
    mkdir(dir.c_str(), 0755);
    start();
    files::FileWindow* window = openFileWindow(dir);
    ASSERT_NE(window, nullptr);
    shell::HelpInstance* help = shell::MainWindow::instance()->help();
    ASSERT_TRUE(help && help->available());
    EXPECT_EQ(help->panelFor(window->container()->currentView()->viewport()), vdl::ID_FILEFRAME);
    EXPECT_EQ(help->panelFor(window->statusLine()), vdl::ID_FILEFRAME);
}

}  // namespace
