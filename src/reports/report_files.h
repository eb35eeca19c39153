#pragma once
// The report files of the installation, in Bin/Reports below the start directory. The program
// ships its layouts and puts each one there when it is missing; a file that is there is never
// overwritten, so an association's own changes to a layout survive an update.

#include <QString>
#include <QStringList>

namespace plvx::reports {

// The report files the program knows, by name.
inline const QStringList& reportFileNames() {
    static const QStringList names = {
        QStringLiteral("RvP_JRechnung.rav"), QStringLiteral("RvP_Ueber.rav"),    QStringLiteral("RvP_RPosten.rav"),
        QStringLiteral("RvP_Wasser.rav"),    QStringLiteral("RvP_Strom.rav"),    QStringLiteral("RvP_Standard.rav"),
        QStringLiteral("RvP_Buch.rav"),      QStringLiteral("RvP_SSL.rav"),      QStringLiteral("RvP_Bank.rav"),
        QStringLiteral("RvP_Protokoll.rav")};
    return names;
}

// The report files this build carries a layout for.
QStringList shippedReportFiles();

// Puts the shipped report files into <startDir>/Bin/Reports, creating the folder: a missing
// file, and one that still is exactly what an earlier version installed, get this version's
// layout; a file edited on this machine is left as it is. Fingerprints of what was installed
// are kept in Bin/Reports/Berichte.sha256. Throws FileError (common/protocol_log.h) when the
// folder or a file cannot be written.
void ensureReportFiles(const QString& startDir);

}  // namespace plvx::reports
