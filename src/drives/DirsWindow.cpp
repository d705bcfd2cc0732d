#include "drives/DirsWindow.h"

#include "shell/DataFile.h"

#include <QVBoxLayout>

namespace drives {

DirsWindow::DirsWindow(QWidget* parent) : shell::ChildWindow(vdl::WK_TREE, parent)
{
    setObjectName(QString::number(vdl::ID_DIRSFRAME));
    record_.TreeClient = this;
    record_.Client = nullptr;
    setWindowTitle(QStringLiteral("/"));
    setMinimumSize(120, 80);
}

void DirsWindow::appendSaveBlocks(std::vector<shell::DataFileBlock>& blocks) const
{
    shell::DataFileBlock drives;
    drives.BlockType = vdl::DRVBOXRECORD;
    drives.Text = record_.WindowPath;
    drives.ColumnLayout = record_.ColumnLayout;
    blocks.push_back(drives);
    if (!record_.WindowPath.empty()) {
        shell::DataFileBlock tree = drives;
        tree.BlockType = vdl::DIRBOXRECORD;
        blocks.push_back(tree);
    }
}

}  // namespace drives
