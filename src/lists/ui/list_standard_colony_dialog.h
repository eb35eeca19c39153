#pragma once
// The colony choice of the standard lists (`TFListStandardKolAus`).

#include "storage/database.h"

#include <QDialog>
#include <optional>

class QComboBox;

namespace plvx::lists::ui {

class TFListStandardKolAus : public QDialog {
    Q_OBJECT
public:
    TFListStandardKolAus(storage::Database& db, QWidget* parent = nullptr);
    QComboBox* kolonien() const { return box_; }
    // The colony chosen, nothing when none is listed.
    std::optional<int> chosen() const;

    // Shows the dialog; nothing when it was cancelled or nothing was chosen.
    static std::optional<int> choose(storage::Database& db, QWidget* parent);

private:
    QComboBox* box_;
};

}  // namespace plvx::lists::ui
