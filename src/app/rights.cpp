/*
 * The order of rightNames and of the pointer array in flag must match, because an index into the
 * name list picks the member; names and parseRights both go through flag.
 */
#include "app/rights.h"

namespace plvx::app {

Rights Rights::all() { return Rights{true, true, true, true, true, true}; }

QStringList rightNames() {
    return {QStringLiteral("cbxBuchen"),  QStringLiteral("cbxStrom"),    QStringLiteral("cbxWasser"),
            QStringLiteral("cbxListen"),  QStringLiteral("cbxVorschau"), QStringLiteral("cbxJahresRg")};
}

bool* Rights::flag(const QString& name) {
    bool* flags[] = {&cbxBuchen, &cbxStrom, &cbxWasser, &cbxListen, &cbxVorschau, &cbxJahresRg};
    // For example "cbxStrom" gives 1 and so the second pointer; an unknown name gives -1 and
    // nullptr.
    const int i = int(rightNames().indexOf(name));
    return i < 0 ? nullptr : flags[i];
}

QStringList Rights::names() const {
    // flag is not const, so names works on a copy.
    Rights copy = *this;
    QStringList set;
    for (const QString& n : rightNames())
        if (*copy.flag(n)) set << n;
    return set;
}

std::optional<Rights> parseRights(const QString& list, QString* unknown) {
    Rights r;
    // A repeated name only sets its flag again; the first unknown name ends the parse.
    for (const QString& item : list.split(u',')) {
        const QString name = item.trimmed();
        if (name.isEmpty()) continue;
        bool* f = r.flag(name);
        if (!f) {
            if (unknown) *unknown = name;
            return std::nullopt;
        }
        *f = true;
    }
    return r;
}

}  // namespace plvx::app
