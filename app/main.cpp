// wexo: the desktop program.
#include "app_dialogs.h"
#include "command_line.h"
#include "crash/crash_handler.h"

int main(int argc, char** argv) {
    // First of all, so that a fault anywhere after leaves a dump.
    wexo::InstallCrashHandler();

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // Help and version need no display. Options are checked after the
    // application object took its own (-platform, -display and the like).
    const wexo::CommandLine line = wexo::ParseCommandLine(arguments);
    if (line.sError.isEmpty() && (line.bHelp || line.bVersion)) return wexo::AnswerOnTheTerminal(line);

    wexo::CWexoApp app(argc, argv);
    return app.Run(wexo::MakeAppDialogs());
}
