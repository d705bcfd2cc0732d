/*
 * Runs the opener as a child QProcess that cleans itself up: the handlers connected here collect
 * standard error, report a failure and delete the process object. Each launch ends either in
 * errorOccurred with FailedToStart or in finished, so the callback runs at most once. The handlers
 * need the calling thread's event loop.
 */
#include "platform/DesktopOpener.h"

#include <QPointer>
#include <QProcess>

namespace platform {
namespace {

std::string& OpenerProgram()
{
    static std::string program = "xdg-open";
    return program;
}

// Enough of standard error for a message; a chatty opener cannot fill memory.
constexpr qsizetype kKeptErrorBytes = 2048;

// The first non-empty line of the opener's standard error.
std::string FirstLine(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty()) return trimmed.toStdString();
    }
    return {};
}

}  // namespace

std::string SetDesktopOpenerProgram(std::string program)
{
    // After the swap the parameter holds the previous program, which is what gets returned.
    std::swap(OpenerProgram(), program);
    return program;
}

void OpenWithDesktopOpener(const std::string& target, QObject* context,
                           std::function<void(const std::string& reason)> failed)
{
    const std::string program = OpenerProgram();
    // No parent: a window that closes must not end the opener (and the program it started).
    auto* process = new QProcess;
    process->setProgram(QString::fromStdString(program));
    process->setArguments({QString::fromStdString(target)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Shared by the two handlers that append to it, and freed when the process object and its
    // connections go.
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        const QByteArray chunk = process->readAllStandardError();
        // Output is read even when the limit is reached, so that it does not pile up inside
        // QProcess; with 2000 bytes kept, a chunk of 500 adds only 48.
        errors->append(chunk.left(std::max<qsizetype>(0, kKeptErrorBytes - errors->size())));
    });
    QPointer<QObject> guard(context);
    // The guard turns null when the context object is destroyed, which keeps the callback from
    // using a window that is gone.
    auto report = [guard, failed = std::move(failed)](const std::string& reason) {
        if (guard) failed(reason);
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, report](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;  // the other errors end in finished()
        report(program + " could not be started: " + process->errorString().toStdString());
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, program, errors, report](int code, QProcess::ExitStatus status) {
        // Picks up what arrived after the last read signal, under the same limit, before the first
        // line is looked for.
        errors->append(process->readAllStandardError().left(
            std::max<qsizetype>(0, kKeptErrorBytes - errors->size())));
        // Deleted later, not at once, because this handler runs inside a signal of the process
        // object.
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) return;
        std::string reason = FirstLine(*errors);
        if (reason.empty())
            reason = status == QProcess::CrashExit ? program + " ended abnormally."
                                                   : program + " ended with exit code " + std::to_string(code) + ".";
        report(reason);
    });
    process->start(QIODevice::ReadOnly);
}

}  // namespace platform
