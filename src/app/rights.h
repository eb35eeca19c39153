#pragma once
// The six rights of a user: each one enables a command of the main window (or, for
// cbxBuchen, the whole bookkeeping tab). The names are those of the user table's columns.

#include <QString>
#include <QStringList>
#include <optional>

namespace plvx::app {

struct Rights {
    bool cbxBuchen = false;    // tab "Buchhaltung"
    bool cbxStrom = false;     // "Strom"
    bool cbxWasser = false;    // "Wasser"
    bool cbxListen = false;    // "Listen"
    bool cbxVorschau = false;  // "Vorschau"
    bool cbxJahresRg = false;  // "JahresRg"

    // Without login every command is available.
    static Rights all();
    static Rights none() { return {}; }

    bool operator==(const Rights&) const = default;

    // The names of the rights set, in the order above: "cbxBuchen,cbxWasser".
    QStringList names() const;
    // The flag of one right by its column name; nullptr for an unknown name.
    bool* flag(const QString& name);
};

// The column names of the six rights, in the order of the struct.
QStringList rightNames();

// Reads "cbxBuchen,cbxStrom" (blanks around names ignored, empty items skipped). Gives nothing
// and the unknown name in `unknown` when a name is not one of rightNames().
std::optional<Rights> parseRights(const QString& list, QString* unknown = nullptr);

}  // namespace plvx::app
