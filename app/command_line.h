#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "sync/service_addresses.h"

namespace wexo {

// What `wexo` was asked to do on its command line.
struct CommandLine {
    bool bShow = false;      // --show: bring the window up
    bool bQuickAdd = false;  // --quick-add [TEXT]
    QString sQuickAddText;
    bool bSync = false;    // --sync
    bool bHidden = false;  // --hidden: start in the tray (autostart)
    bool bHelp = false;
    bool bVersion = false;
    QString sDataDir;            // --data-dir DIR
    QString sCaFile;             // --ca-file FILE
    ServiceAddresses addresses;  // --api-url= and its kin
    QString sError;              // a word that is none of the above

    // Whether a running instance has something to do for this start.
    bool AsksRunningInstance() const { return bShow || bQuickAdd || bSync; }
};

CommandLine ParseCommandLine(const QStringList& arguments);
// The lines `wexo --help` prints.
QString CommandLineHelp();

}  // namespace wexo
