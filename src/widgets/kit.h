#pragma once
// The dialog kit: the pieces every dialog of the program is built from. Dialogs are laid out
// in code (no .ui files), one QDialog subclass per dialog keeping its given name.
//
//   field_edits.h   fieldEdit/named (a widget named after its field), MoneyEdit (decimal comma)
//                   and DateEdit (dd.mm.yyyy) with their own checks
//   field_binder.h  record ⇄ widgets by objectName; a field's check runs when the focus leaves it
//   edit_state.h    browse ("Anlegen"/"Löschen") and edit ("OK"/"Abbrechen", Esc) state
//   query_model.h   read-only grid over a query, German formatting, incremental search
//   grid_rows.h     current row and key of a grid, choice grids with their at-or-after search
//   button_row.h    the row at a dialog's foot ("OK" and "Abbrechen"/"Exit", commands on the
//                   left), single buttons, dialog runners
//   pending_changes.h  "Wollen Sie die Änderungen speichern?" when a window with a change
//                   closes (EditState::mayClose for editing dialogs)
//   changes_dialog.h   a dialog whose typed changes "OK" posts and "Abbrechen" drops
//   display_mode.h  "Anzeigemodus: …" and the disabled fields of a dialog in display mode
//   radio_group.h   a group box of radio buttons numbered by index (the print windows' choices)
//   name_columns.h  name columns and lists as wide as the longest name they hold
//
// How an editing dialog is assembled (the user maintenance of the info window,
// app/ui/user_maintenance.cpp, is the worked example):
//
//   1. Make one widget per field and give it the field's name:
//        auto* name = fieldEdit(this, "Name");  auto* born = named(new DateEdit(this), "GebDat");
//      Lay them out with Qt's layouts; the order of creation is the Tab order.
//   2. Bind them, give each field its check (logic from plvx_core; it reports through the
//      Interaction and returns false to keep the focus), and take the widths from the table:
//        binder_ = new FieldBinder(this, ui);
//        binder_->bind({"Name", "Ort", "Eintritt"});
//        binder_->applyWidths(storage::tableDef("PERSON"));
//        binder_->setCheck("Name", [&](QVariant& v) { … });
//   3. Add the browse/edit state and let it follow the binder; lay out its buttons:
//        state_ = new EditState(this); state_->follow(*binder_);
//        layout->addLayout(state_->buttonLayout());
//   4. A grid over a query, locked while editing; a selected row is shown with binder_->load().
//      The query is a named function of the area's logic (no SQL in a dialog file):
//        model_ = new QueryModel(db, gardenGridQuery(), {}, {{"Name", "Name"}, …}, this);
//        state_->lockWhileEditing(view);
//        connectIncrementalSearch(searchEdit, view, model_, "Name");
//   5. Connect the state's signals: createRequested → preset the fields; saveRequested →
//      binder_->checkAll(), write binder_->values() in a Transaction, model_->refresh(),
//      state_->endEdit(); cancelRequested → load the current row again; deleteRequested →
//      confirm, delete, refresh. The grid's key: currentKeyInt(view, *model_, "PNr") and
//      selectKey(view, *model_, "PNr", pnr).
//   6. Closing with a pending edit: override reject() as
//        if (state_->mayClose(ui)) QDialog::reject();
//      A dialog opened in display mode: openInDisplayMode(ui, billingDisplayMode(db), {panel}).
//      The foot of the dialog: addButtonRow (simple dialogs) or footButtons.
//
// Every message goes through plvx::Interaction, never a QMessageBox of the dialog's own, so
// tests drive the dialog with QTest and a ScriptedInteraction.

#include "widgets/button_row.h"
#include "widgets/changes_dialog.h"
#include "widgets/display_mode.h"
#include "widgets/edit_state.h"
#include "widgets/field_binder.h"
#include "widgets/field_edits.h"
#include "widgets/grid_rows.h"
#include "widgets/name_columns.h"
#include "widgets/pending_changes.h"
#include "widgets/query_model.h"
#include "widgets/radio_group.h"
