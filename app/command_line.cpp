/*
 * Turns the program's argument list into a CommandLine, skipping argument 0 and reading the words
 * left to right. Options that take a value accept both "--opt value" and "--opt=value". Any word
 * no branch matches is offered to TakeServiceAddressFlag, and a word it also refuses becomes the
 * error. The first error stops the scan; flags read before it stay set. CommandLineHelp returns
 * the usage text printed for --help.
 */
#include "command_line.h"

namespace wexo {

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        // Takes the next word as the value and moves i past it, whatever that word is: "--data-dir
        // --show" sets the folder to "--show". With no next word it records the error and returns
        // false.
        const auto value = [&](QString& into) {
            if (i + 1 < arguments.size()) {
                into = arguments[++i];
                return true;
            }
            line.sError = word + QStringLiteral(" needs a value");
            return false;
        };
        if (word == QLatin1String("--show")) {
            line.bShow = true;
        } else if (word == QLatin1String("--quick-add")) {
            line.bQuickAdd = true;
            // The text may follow in one or more words.
            QStringList words;
            // Words are taken until one that starts with "--": "--quick-add buy milk --sync" gives
            // the text "buy milk" and still reads --sync. A bare --quick-add leaves the text
            // empty.
            while (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
                words << arguments[++i];
            line.sQuickAddText = words.join(QLatin1Char(' '));
        } else if (word.startsWith(QLatin1String("--quick-add="))) {
            line.bQuickAdd = true;
            // 12 is the length of "--quick-add=", so the rest of the word is the text.
            line.sQuickAddText = word.mid(12);
        } else if (word == QLatin1String("--sync")) {
            line.bSync = true;
        } else if (word == QLatin1String("--hidden")) {
            line.bHidden = true;
        } else if (word == QLatin1String("--help") || word == QLatin1String("-h")) {
            line.bHelp = true;
        } else if (word == QLatin1String("--version")) {
            line.bVersion = true;
        } else if (word == QLatin1String("--data-dir")) {
            value(line.sDataDir);
        } else if (word.startsWith(QLatin1String("--data-dir="))) {
            // 11 is the length of "--data-dir=".
            line.sDataDir = word.mid(11);
        } else if (word == QLatin1String("--ca-file")) {
            value(line.sCaFile);
        } else if (word.startsWith(QLatin1String("--ca-file="))) {
            // 10 is the length of "--ca-file=".
            line.sCaFile = word.mid(10);
        } else if ((word == QLatin1String("--api-url") || word == QLatin1String("--update-url") ||
                    word == QLatin1String("--account-url"))) {
            QString address;
            // The two-word form is rebuilt as "--api-url=URL" and the like, so
            // TakeServiceAddressFlag only ever sees the one-word shape.
            if (value(address))
                TakeServiceAddressFlag((word + QLatin1Char('=') + address).toStdString(), line.addresses);
        } else if (!TakeServiceAddressFlag(word.toStdString(), line.addresses)) {
            line.sError = QStringLiteral("unknown option ") + word;
        }
        // The first error ends the scan, so sError names only one word.
        if (!line.sError.isEmpty()) break;
    }
    return line;
}

QString CommandLineHelp() {
    return QStringLiteral(
        "Usage: wexo [options]\n"
        "\n"
        "Wexo, the task manager. A second start hands its options to the running\n"
        "one and ends; bind these in your desktop's keyboard settings where global\n"
        "keys cannot be grabbed (GNOME on Wayland):\n"
        "  --show               bring the main window up\n"
        "  --quick-add [TEXT]   open quick add, with TEXT filled in\n"
        "  --sync               sync now\n"
        "\n"
        "  --hidden             start in the tray without showing the window\n"
        "  --data-dir DIR       the folder of the local data (also WEXO_DATA_DIR)\n"
        "  --api-url URL        the sync service (also WEXO_API_URL)\n"
        "  --update-url URL     the update server (also WEXO_UPDATE_URL)\n"
        "  --account-url URL    the account web site (also WEXO_ACCOUNT_URL)\n"
        "  --ca-file FILE       trust this certificate authority as well\n"
        "  --version            print the version\n"
        "  --help               print this text\n");
}

}  // namespace wexo
