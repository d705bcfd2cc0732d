// Vandrel: a graphical multi-window file manager. The command line is not read.
#include "app/Startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("vandrel"));
    return app::RunVandrel(app);
}
