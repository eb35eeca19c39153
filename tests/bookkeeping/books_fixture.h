#pragma once
// A fresh association with the shipped chart, its closing method confirmed, and short ways to
// open accounts and read their balances.

#include "bookkeeping/accounts.h"
#include "bookkeeping/chart_of_accounts.h"
#include "bookkeeping/closing_control.h"
#include "bookkeeping/opening_balances.h"
#include "bookkeeping/posting_rule.h"
#include "storage/record_creators.h"
#include "storage/transaction.h"
#include "storage/row_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace plvx::test {

class Books : public ::testing::Test {
protected:
    explicit Books(QDate today = QDate(2026, 3, 1)) : a(today), app(a.app()), year(today.year()) {}

    // Confirms the closing method of the year, opening its tax accounts.
    void confirm(const QString& method, int y = 0) {
        bookkeeping::ClosingControl c(app);
        ASSERT_TRUE(c.selectYear(y ? y : year));
        ASSERT_TRUE(c.setMethod(method));
        ASSERT_TRUE(c.confirm());
    }

    // Opens account `knr` of the year from the group holding it, named after the group.
    int open(int knr, int y = 0) {
        y = y ? y : year;
        if (const auto existing = bookkeeping::accountByNumber(a.db(), y, knr)) return existing->IKNr;
        const auto g = bookkeeping::groupContaining(a.db(), knr);
        EXPECT_TRUE(g.has_value()) << knr;
        if (!g) return 0;
        bookkeeping::ChartOfAccounts chart(app);
        const bool ok = g->Pflegbar ? chart.addNew(y, g->Kgr, QString::number(knr), g->Bezeichnung)
                                    : chart.addFromGroup(y, g->Kgr);
        EXPECT_TRUE(ok) << knr;
        a.ui.clearRecord();
        return acc(knr, y).IKNr;
    }

    // One booking of the year between accounts `konto` and `gegenkonto` (opened when missing), in a
    // transaction of its own; its BNr, -1 when it was refused.
    int bookOne(int konto, int gegenkonto, const char* betrag, const char* side, const char* date, const char* key,
                const char* belegnr, const char* text, bool post = true) {
        storage::TFTabFunc creators(a.db(), a.ui, a.log());
        bookkeeping::BookingInput in;
        in.Jahr = year;
        in.Konto = open(konto);
        in.Gegenkonto = open(gegenkonto);
        in.Betrag = eur(betrag);
        in.Buchungstyp = side;
        in.Datum = date;
        in.Belegnr = belegnr;
        in.Text = text;
        in.Steuerschluessel = key;
        in.post = post;
        storage::Transaction tx(a.db());
        const auto out = bookkeeping::createBooking(a.db(), creators, in);
        EXPECT_TRUE(out.has_value());
        tx.commit();
        return out ? out->BNr : -1;
    }

    // The small year of the evaluations: method b, opening balance 500,00 on the bank, and on
    // 15.03. one sale of 119,00 at 19 % (bank 1200 to income 4000, voucher "R1", "Sommerfest").
    void saleYear() {
        confirm("b");
        bookkeeping::OpeningBalances ob(app);
        ASSERT_TRUE(ob.open());
        ASSERT_TRUE(ob.set(open(1200), "01.01.2026", "500,00", "s"));
        storage::TFTabFunc creators(a.db(), a.ui, a.log());
        bookkeeping::BookingInput in{year,    acc(1200).IKNr, open(4000), eur("119"), "s", "R1", "15.03.2026",
                                     "Sommerfest", "1"};
        storage::Transaction tx(a.db());
        ASSERT_TRUE(bookkeeping::createBooking(a.db(), creators, in));
        tx.commit();
        a.ui.clearRecord();
    }

    bookkeeping::Account acc(int knr, int y = 0) {
        const auto found = bookkeeping::accountByNumber(a.db(), y ? y : year, knr);
        EXPECT_TRUE(found.has_value()) << "account " << knr;
        return found.value_or(bookkeeping::Account{});
    }

    int count(const QString& sql, const QVariantList& params = {}) { return a.db().scalar(sql, params).toInt(); }

    TestAssociation a;
    AppContext app;
    int year;
};

}  // namespace plvx::test
