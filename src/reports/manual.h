#pragma once
// The user manual: German text kept as Markdown chapters in the program's resources, printed by
// the program itself into "Infos/Handbuch8.pdf" below the start directory. The printed file
// carries a fingerprint of the text, so a program with a newer manual prints it anew and an
// unchanged one leaves the file alone.

#include <QByteArray>
#include <QString>
#include <optional>

namespace plvx::reports {

// The chapters joined in reading order.
QString manualText();

// The manual as a PDF document (A4, one chapter per page start, numbered pages).
QByteArray manualPdf();

// "Infos/Handbuch8.pdf" below `startDir`.
QString manualFile(const QString& startDir);

// Writes `target` (through a temporary file) unless it holds the current manual already.
// Nothing on success, else the German reason.
[[nodiscard]] std::optional<QString> ensureManual(const QString& target);

}  // namespace plvx::reports
