/*
 * Builds the Soll/Haben pair as one exclusive QButtonGroup owned by the parent and reads the side
 * back as kSoll or kHaben.
 */
#include "bookkeeping/ui/side_choice.h"

#include "bookkeeping/accounts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace plvx::bookkeeping {

// Anything other than Haben checked, even neither button, counts as Soll.
QString SideChoice::side() const { return haben->isChecked() ? kHaben : kSoll; }

SideChoice makeSideChoice(QWidget* parent) {
    SideChoice c;
    c.soll = new QRadioButton(QStringLiteral("Soll"), parent);
    c.haben = new QRadioButton(QStringLiteral("Haben"), parent);
    c.soll->setChecked(true);
    auto* group = new QButtonGroup(parent);
    group->addButton(c.soll);
    group->addButton(c.haben);
    c.row = new QHBoxLayout;
    c.row->addWidget(c.soll);
    c.row->addWidget(c.haben);
    c.row->addStretch(1);
    return c;
}

}  // namespace plvx::bookkeeping
