#pragma once
// The side of a booking as the small booking dialogs ask it: "Soll" and "Haben" as one group,
// "Soll" chosen, side by side in a row of their own.

#include <QString>

class QHBoxLayout;
class QRadioButton;
class QWidget;

namespace plvx::bookkeeping {

struct SideChoice {
    QRadioButton* soll = nullptr;
    QRadioButton* haben = nullptr;
    QHBoxLayout* row = nullptr;
    QString side() const;  // kSoll or kHaben
};

SideChoice makeSideChoice(QWidget* parent);

}  // namespace plvx::bookkeeping
