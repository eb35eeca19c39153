/*
 * Builds one dialog per special list, with controls chosen by the list kind: status and sex
 * radios, an order group from specialOrders, a grid of stewards, board, catalogue entries or
 * parents with children, a year field, or birth-date limits. All buttons first gather the controls
 * through choice, which reports bad input and then yields nothing. run hands the choice to
 * runSpecialList and the request to the replaceable preview or printer end, and writeFile writes
 * an address control file. TwinListenStamm is a panel of buttons that opens these dialogs through
 * showDialog.
 */
#include "lists/ui/special_list_dialog.h"
#include "widgets/busy_cursor.h"

#include "common/clock.h"
#include "common/dates.h"
#include "common/interaction.h"
#include "output/address_export.h"
#include "output/ui/control_file_dialog.h"
#include "lists/ui/list_standard_dialog.h"
#include "reports/ui/report_preview.h"
#include "widgets/kit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace plvx::lists::ui {

namespace {

// The object name and window title of one special list.
struct ListInfo {
    const char* objectName;
    const char* caption;
};
ListInfo info(SpecialList l) {
    switch (l) {
    case SpecialList::Mitglieder: return {"TFListSonderMitglied", "Liste der Mitglieder"};
    case SpecialList::Paechter: return {"TFListSonderPaechter", "Liste der Pächter"};
    case SpecialList::Jubilaeen: return {"TFListSonderFeier", "Liste der Geburtstage und Jubiläen"};
    case SpecialList::Kinder: return {"TFListSonderKinder", "Mitglieder mit Kindern"};
    case SpecialList::Obleute: return {"TFListSonderObmann", "Liste der Obleute"};
    case SpecialList::Funktionen: return {"TFListSonderSonder", "Liste der Sonderfunktionsinhaber"};
    case SpecialList::Auszeichnungen: return {"TFListSonderAuszeichnung", "Liste der Auszeichnungsträger"};
    case SpecialList::Vorstand: return {"TFListSonderVorstand", "Liste der Vorstandsmitglieder"};
    }
    // A value outside the listed cases gets empty names.
    return {"", ""};
}

}  // namespace

// offered_ is filled before the body runs, because both the order group and choice index into it.
SpecialListDialog::SpecialListDialog(AppContext& app, SpecialList list, QWidget* parent)
    : QDialog(parent), app_(app), list_(list), offered_(specialOrders(list)) {
    setObjectName(QString::fromLatin1(info(list).objectName));
    setWindowTitle(QString::fromUtf8(info(list).caption));
    auto* layout = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    // Only the member list has status and sex groups; choice checks the pointers, so for other
    // lists those fields stay at their defaults.
    if (list == SpecialList::Mitglieder) {
        status_ = new QButtonGroup(this);
        sex_ = new QButtonGroup(this);
        choices->addWidget(plvx::ui::radioGroup(this, QStringLiteral("Status"),
                                                {QStringLiteral("Alle"), QStringLiteral("Aktiv"), QStringLiteral("Fördermitglied"),
                                                 QStringLiteral("Partnerbeitrag"), QStringLiteral("Beitragsfrei"),
                                                 QStringLiteral("Bewerber")},
                                                status_, 0));
        choices->addWidget(plvx::ui::radioGroup(this, QStringLiteral("Geschlecht"),
                                                {QStringLiteral("Alle"), QStringLiteral("weiblich"), QStringLiteral("männlich")},
                                                sex_, 0));
    }
    // A list with no offered orders gets no order group, and choice then leaves c.order untouched.
    if (!offered_.empty()) {
        orders_ = new QButtonGroup(this);
        QStringList captions;
        for (const OrderChoice& o : offered_) captions << o.caption;
        choices->addWidget(plvx::ui::radioGroup(this, QStringLiteral("Sortierung"), captions, orders_,
                                                list == SpecialList::Obleute ? 1 : 0));
    }
    // The grid sits above the choices; for Kinder it is the pair of parents and children grids.
    if (list == SpecialList::Kinder) addChildren(layout);
    else addGrid(layout);
    layout->addLayout(choices);
    if (list == SpecialList::Jubilaeen) {
        auto* form = new QFormLayout;
        // The anniversary year starts at the clock's current year.
        year_ = new QLineEdit(QString::number(app.clock.year()), this);
        year_->setObjectName(QStringLiteral("EditJahr"));
        all_ = new QCheckBox(QStringLiteral("Alle Geburtstage"), this);
        form->addRow(QStringLiteral("Jahr"), year_);
        form->addRow(QString(), all_);
        layout->addLayout(form);
    }
    if (list == SpecialList::Kinder) {
        auto* box = new QGroupBox(QStringLiteral("Auswahl Geburtsdatum"), this);
        auto* form = new QFormLayout(box);
        from_ = plvx::ui::named(new plvx::ui::DateEdit(box), QStringLiteral("EditVom"));
        to_ = plvx::ui::named(new plvx::ui::DateEdit(box), QStringLiteral("EditBis"));
        form->addRow(QStringLiteral("vom "), from_);
        form->addRow(QStringLiteral("bis"), to_);
        layout->addWidget(box);
        // Leaving a limit checks it; an empty one gets the widest limit.
        limits_ = new plvx::ui::FieldBinder(box, app.ui);
        limits_->bind({QStringLiteral("EditVom"), QStringLiteral("EditBis")});
        // Each check writes the text back into the value as checkBirthLimit left it, so a
        // filled-in or rewritten limit shows in the field, and it hands checkBirthLimit's result
        // to the binder.
        auto limit = [this](const QString& empty) {
            return [this, empty](QVariant& v) {
                QString text = v.toString();
                const bool ok = checkBirthLimit(text, empty, app_.ui);
                v = text;
                return ok;
            };
        };
        limits_->setCheck(QStringLiteral("EditVom"), limit(kChildrenFromEmpty));
        limits_->setCheck(QStringLiteral("EditBis"), limit(kChildrenToEmpty));
    }
    preview_ = plvx::ui::makeButton(this, QStringLiteral("Vorschau"), QStringLiteral("BitBtnVorschau"));
    print_ = plvx::ui::makeButton(this, QStringLiteral("Drucken"), QStringLiteral("BitBtnDrucken"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(preview_);
    buttons->addWidget(print_);
    // Anniversaries have no control file button, so file_ stays null for that list only.
    if (list != SpecialList::Jubilaeen) {
        file_ = plvx::ui::makeButton(this, QStringLiteral("Steuerdatei"), QStringLiteral("BitBtnSteuerdatei"));
        buttons->addWidget(file_);
        connect(file_, &QPushButton::clicked, this, &SpecialListDialog::writeFile);
    }
    layout->addLayout(buttons);
    // limits_ exists only for Kinder, which always has file_, so this loop never meets a null
    // button.
    if (limits_) {
        // A click on a button checks the limits itself: it leaves the focus in the field, so that
        // a refused date is reported once.
        for (QPushButton* b : {preview_, print_, file_}) b->setFocusPolicy(Qt::TabFocus);
    }
    connect(preview_, &QPushButton::clicked, this, [this] { run(true); });
    connect(print_, &QPushButton::clicked, this, [this] { run(false); });
    showPreview = [this](const reports::ReportRequest& r) { reports::ui::previewReport(this, app_, r); };
    sendToPrinter = [this](const reports::ReportRequest& r) { reports::ui::printReport(this, app_, r); };
    chooseControlFile = [this] { return output::ui::askControlFile(this); };
}

// The colonies with their stewards, the board, or the functions or awards to choose one from.
void SpecialListDialog::addGrid(QVBoxLayout* layout) {
    using plvx::ui::Column;
    // The lists not handled below (members, tenants, anniversaries, children) get no grid here,
    // and grid_ and model_ stay unset; selectNr checks grid_ before using it.
    QString sql;
    std::vector<Column> columns;
    switch (list_) {
    case SpecialList::Obleute:
        sql = stewardGridQuery();
        columns = {{QStringLiteral("KolonieNr"), QStringLiteral("Kol. Nr."), Column::Kind::Integer},
                   {QStringLiteral("Name"), QStringLiteral("Name")},
                   {QStringLiteral("Vorname"), QStringLiteral("Vorname")}};
        break;
    case SpecialList::Vorstand:
        sql = boardGridQuery();
        columns = {{QStringLiteral("RangNr"), QStringLiteral("Rang Nr."), Column::Kind::Integer},
                   {QStringLiteral("Aufgabe"), QStringLiteral("Aufgabe")},
                   {QStringLiteral("Mitglied"), QStringLiteral("Mitglied")}};
        break;
    case SpecialList::Funktionen:
    case SpecialList::Auszeichnungen:
        sql = catalogueGridQuery(list_);
        columns = {{QStringLiteral("Bezeichnung"), QStringLiteral("Bezeichnung")}};
        break;
    default: return;
    }
    model_ = new plvx::ui::QueryModel(app_.db, sql, {}, std::move(columns), this);
    grid_ = plvx::ui::readOnlyGrid(this, model_, QStringLiteral("DBGridListe"));
    // the names (the colony's steward, the board member, the entry) take the width
    const int names = list_ == SpecialList::Obleute ? 1 : list_ == SpecialList::Vorstand ? 2 : 0;
    plvx::ui::stretchNameColumn(grid_, names, list_ == SpecialList::Obleute ? 20 : 30);
    // Selecting the first row gives a current entry even when selectNr is never called.
    plvx::ui::selectRow(grid_, 0);
    layout->addWidget(grid_);
}

// The members with children, and beside them the children of the member chosen.
void SpecialListDialog::addChildren(QVBoxLayout* layout) {
    using plvx::ui::Column;
    model_ = new plvx::ui::QueryModel(app_.db, parentsGridQuery(), {},
                                      {{QStringLiteral("Name"), QStringLiteral("Name")},
                                       {QStringLiteral("Vorname"), QStringLiteral("Vorname")}},
                                      this);
    grid_ = plvx::ui::readOnlyGrid(this, model_, QStringLiteral("DBGridMitglieder"));
    // The {0} parameter only stands until the first row change puts in the chosen parent's PNr.
    childrenModel_ = new plvx::ui::QueryModel(app_.db, childrenGridQuery(), {0},
                                              {{QStringLiteral("Name"), QStringLiteral("Name")},
                                               {QStringLiteral("Vorname"), QStringLiteral("Vorname")},
                                               {QStringLiteral("GebDat"), QStringLiteral("Geburtsdatum")},
                                               {QStringLiteral("Bezeichnung"), QStringLiteral("Beziehung")}},
                                              this);
    children_ = plvx::ui::readOnlyGrid(this, childrenModel_, QStringLiteral("DBGridKinder"));
    plvx::ui::stretchNameColumn(grid_, 0, 16);
    plvx::ui::stretchNameColumn(children_, 1, 16);
    // Connected before the first row is selected, so that this selection also fills the children
    // grid.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        childrenModel_->setParams({plvx::ui::currentKeyInt(grid_, *model_, QStringLiteral("PNr"))});
    });
    plvx::ui::selectRow(grid_, 0);
    auto* both = new QHBoxLayout;
    both->addWidget(grid_);
    // The children grid takes the spare width; the parents grid keeps its own.
    both->addWidget(children_, 1);
    layout->addLayout(both);
}

// Only the function and award lists key their grid by "Nr"; for any other list the call does
// nothing.
void SpecialListDialog::selectNr(int nr) {
    if (grid_ && (list_ == SpecialList::Funktionen || list_ == SpecialList::Auszeichnungen))
        plvx::ui::selectKey(grid_, *model_, QStringLiteral("Nr"), nr);
}

std::optional<SpecialListChoice> SpecialListDialog::choice(bool controlFile) {
    SpecialListChoice c;
    c.list = list_;
    // The checked id is the position of the caption, which matches the order of offered_.
    if (orders_) c.order = offered_.at(size_t(orders_->checkedId())).order;
    if (list_ == SpecialList::Funktionen || list_ == SpecialList::Auszeichnungen)
        c.nr = plvx::ui::currentKeyInt(grid_, *model_, QStringLiteral("Nr"));
    if (status_) c.status = MemberStatus(status_->checkedId());
    if (sex_) c.sex = MemberSex(sex_->checkedId());
    // A refused year puts the focus back on the field and returns nothing, so no list is run.
    if (year_) {
        const std::optional<int> y = anniversaryYear(year_->text(), app_.ui);
        if (!y) {
            year_->setFocus();
            return std::nullopt;
        }
        c.year = *y;
        c.all = all_->isChecked();
    }
    if (from_) {
        // Empty limits: from 1900 on, up to 2100 (the control file: 2400).
        auto limit = [&](QLineEdit* edit, const QDate& empty) -> std::optional<QDate> {
            // Surrounding blanks are trimmed first, so a field holding only spaces counts as
            // empty.
            QString text = edit->text().trimmed();
            if (text.isEmpty()) return empty;
            if (!checkDate(text, app_.ui)) {
                edit->setFocus();
                return std::nullopt;
            }
            // The field shows the text as checkDate left it before that text is parsed.
            edit->setText(text);
            return parseDate(text);
        };
        // The lower limit is checked first; if it is refused, the upper one is not checked, so
        // only one date is reported.
        const auto from = limit(from_, QDate(1900, 1, 1));
        if (!from) return std::nullopt;
        const auto to = limit(to_, controlFile ? QDate(2400, 1, 1) : QDate(2100, 1, 1));
        if (!to) return std::nullopt;
        c.from = *from;
        c.to = *to;
    }
    return c;
}

void SpecialListDialog::run(bool preview) {
    // A printed list gets the narrower empty upper limit (2100); only writeFile asks for the
    // control file's limit.
    const auto c = choice(false);
    if (!c) return;
    // The lambda runs at once, so the busy cursor lasts only for runSpecialList and is gone before
    // the preview or printer opens.
    const auto request = [&] {
        const plvx::ui::BusyCursor busy;
        return runSpecialList(app_, *c);
    }();
    if (!request) return;
    if (preview) showPreview(*request);
    else sendToPrinter(*request);
}

void SpecialListDialog::writeFile() {
    // The list is run before the file is asked for, and a failed run asks for no file; its request
    // is not used.
    const auto c = choice(true);
    if (!c || !runSpecialList(app_, *c)) return;
    // Without a chooseControlFile end, or when it returns an empty path, nothing is written.
    const QString path = chooseControlFile ? chooseControlFile() : QString();
    if (path.isEmpty()) return;
    // Writes the address control file to the chosen path.
    static_cast<void>(output::writeControlFile(app_, output::ControlFile::Adressen, path));  // it said what happened
}

TwinListenStamm::TwinListenStamm(AppContext& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName(QStringLiteral("TwinListenStamm"));
    setWindowTitle(QStringLiteral("Listen Stammdaten"));
    // By default each dialog is shown modally; the dialogs are local objects that live only during
    // this call, so a replacement must be done with them before it returns.
    showDialog = [](QDialog& d) { d.exec(); };
    auto* group = new QGroupBox(QStringLiteral("Listen"), this);
    auto* buttons = new QVBoxLayout(group);
    // Each button is named "Button" plus its caption (for example "ButtonPächter"), which is the
    // name button looks it up by.
    auto add = [&](const QString& caption, std::function<void()> open) {
        QPushButton* b = plvx::ui::makeButton(group, caption, QStringLiteral("Button") + caption);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, std::move(open));
    };
    // Makes one click handler per special list, each opening a fresh dialog.
    auto special = [this](SpecialList l) {
        return [this, l] {
            SpecialListDialog d(app_, l, this);
            showDialog(d);
        };
    };
    add(QStringLiteral("Standard"), [this] {
        TFListStandard d(app_, this);
        showDialog(d);
    });
    add(QStringLiteral("Mitglieder"), special(SpecialList::Mitglieder));
    add(QStringLiteral("Pächter"), special(SpecialList::Paechter));
    // The insured list is optional: with no factory set, or when it yields no dialog, the click
    // does nothing.
    add(QStringLiteral("Versicherte"), [this] {
        if (!makeInsuredList) return;
        if (const std::unique_ptr<QDialog> d = makeInsuredList(app_, this)) showDialog(*d);
    });
    add(QStringLiteral("Geburtstage"), special(SpecialList::Jubilaeen));
    add(QStringLiteral("Kinder"), special(SpecialList::Kinder));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
}

// Gives nullptr when no button has that caption.
QPushButton* TwinListenStamm::button(const QString& caption) const {
    return findChild<QPushButton*>(QStringLiteral("Button") + caption);
}

}  // namespace plvx::lists::ui
