/*
 * Builds a titled group box with one radio button per item, stacked vertically with a trailing
 * stretch. Each button is registered in the given button group under its index.
 */
#include "widgets/radio_group.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace plvx::ui {

QGroupBox* radioGroup(QWidget* parent, const QString& title, const QStringList& items, QButtonGroup* group, int checked) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    // An index with no button, such as one past the last item, checks nothing.
    if (checked >= 0 && group->button(checked)) group->button(checked)->setChecked(true);
    return box;
}

}  // namespace plvx::ui
