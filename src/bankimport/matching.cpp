/*
 * Proposes how each undecided statement line should be booked. MatchContext reads invoices, SEPA
 * direct-debit items and files, persons, partners, IBANs and learned rules into look-up tables
 * once per run. For each line, match then tries a return debit, a batch credit, an invoice
 * reference and a named payer, and falls back to other(), which adds an account from a rule.
 * linesOf reads a statement's lines with their detail transactions, and matchStatement writes each
 * proposal back to AUSZUGSZEILE and AUSZUGSPOSTEN and counts the groups. Each proposal carries a
 * German reason for the treasurer.
 */
#include "bankimport/matching.h"

#include "bankimport/return_reasons.h"
#include "bankimport/rf_reference.h"
#include "storage/row_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace plvx::bankimport {

namespace {

// Formats an amount the German way, followed by the euro sign, for use in reasons.
QString money(Money m) { return m.toGerman() + QStringLiteral(" €"); }

QString joined(const QStringList& parts) { return parts.join(QStringLiteral("; ")); }

// Invoice numbers are the year's digits followed by the person's: five to ten digits.
std::vector<qint64> numbersIn(const QString& text) {
    // Finds runs of 5 to 10 digits that are not part of a longer run. For example, 'RE 1234567/8'
    // yields 1234567, while an 11-digit run yields nothing.
    static const QRegularExpression run(QStringLiteral("(?<![0-9])([0-9]{5,10})(?![0-9])"));
    std::vector<qint64> out;
    // Ten digits always fit into qint64, so toLongLong cannot overflow here.
    for (auto it = run.globalMatch(text); it.hasNext();) out.push_back(it.next().captured(1).toLongLong());
    return out;
}

// "Mitgliedsnummer 45", "Mitgl.-Nr. 45", "MNr 45", "Mitglied 45".
std::optional<int> memberNumberIn(const QString& text) {
    // Matches, ignoring case, a member word, up to three non-word characters, an optional NR, then
    // 1 to 6 digits; only the first hit counts. For example, 'Mitgl.-Nr. 45' matches as MITGL,
    // then '.-', then 'Nr. ', then 45.
    static const QRegularExpression re(QStringLiteral("\\b(?:MITGLIEDS?(?:NUMMER|NR)?|MITGL|MNR)\\W{0,3}(?:NR\\W{0,2})?([0-9]{1,6})\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toInt();
}

}  // namespace

// Reduces text to upper-case ASCII words for comparing names. Umlauts and ß become AE, OE, UE and
// SS, other accents are dropped after NFD decomposition, and every other character separates
// words. For example, 'Müller-Lüdenscheidt' gives MUELLER and LUEDENSCHEIDT.
QStringList matchWords(const QString& text) {
    QString t = text.toUpper();
    t.replace(QStringLiteral("Ä"), QStringLiteral("AE")).replace(QStringLiteral("Ö"), QStringLiteral("OE"));
    t.replace(QStringLiteral("Ü"), QStringLiteral("UE")).replace(QStringLiteral("ß"), QStringLiteral("SS"));
    t.replace(QStringLiteral("ẞ"), QStringLiteral("SS"));
    QString plain;
    for (QChar c : t.normalized(QString::NormalizationForm_D)) {
        // Combining marks left by the decomposition are skipped, so É becomes E. Non-ASCII letters
        // that do not decompose become separators.
        if (c.category() == QChar::Mark_NonSpacing) continue;
        plain += (c.isLetterOrNumber() && c.unicode() < 128) ? c : QChar(u' ');
    }
    return plain.split(u' ', Qt::SkipEmptyParts);
}

// Loads everything match needs up front, so matching many lines issues no further queries.
// Invoices are read ordered by year and number, and the open-invoice lists keep that order.
MatchContext::MatchContext(storage::Database& db) {
    // A calendar year of 0 turns off the year checks below and in matchReference.
    calendarYear_ = db.scalar(QStringLiteral("SELECT Kalenderjahr FROM PROGRAMMSTATUS LIMIT 1")).toInt();
    for (const auto& r : db.select(QStringLiteral("SELECT Rechnungsnr, PNr, Rechnungsjahr, Bezeichnung, Rechnungsbetrag, Restbetrag"
                                                  " FROM JAHRESRECHNUNG ORDER BY Rechnungsjahr, Rechnungsnr"))) {
        Invoice i{r.integer("Rechnungsnr"), r.toInt("PNr"), r.text("Rechnungsjahr").toInt(), r.text("Bezeichnung"),
                  r.money("Rechnungsbetrag"), r.money("Restbetrag")};
        invoices_.insert(i.number, i);
        // Open and payable now: an invoice of the next year waits for its year.
        if (i.rest > Money() && (calendarYear_ == 0 || i.year <= calendarYear_)) {
            // Open invoices are indexed by person, for matchPayer, and by the units of their rest,
            // for the amount-only hint in match.
            openByPerson_[i.person].push_back(i.number);
            openByRest_[i.rest.units()].push_back(i.number);
        }
    }
    // Items are keyed by PaymentID read as a number and are looked up with invoice numbers taken
    // from end-to-end ids.
    for (const auto& r : db.select(QStringLiteral("SELECT PaymentID, InfoID, InstructedAmount FROM PAYMENT")))
        sepaItems_.insert(r.text("PaymentID").toLongLong(), {r.text("InfoID"), r.money("InstructedAmount")});
    // Invoices in ZAHLUNG with this ResString have their collection booked already. matchBatch
    // refuses any batch that contains one.
    for (const auto& r : db.select(QStringLiteral("SELECT RNr FROM ZAHLUNG WHERE ResString = 'Sammelzahlung '")))
        collectedBooked_.insert(r.integer("RNr"));
    // Reads only direct-debit files (Typ L) with a file number. A file with several payment infos
    // yields one row per info, and each info is indexed.
    for (const auto& r : db.select(QStringLiteral("SELECT s.SZNr, s.Ausgefuehrt, s.Jahr, g.MessageID, i.InfoID FROM SAMMELZAHLUNG s"
                                                  " JOIN GROUPHEADER g ON g.DateiNr = s.DateiNr"
                                                  " LEFT JOIN PAYMENTINFO i ON i.MessageID = g.MessageID"
                                                  " WHERE s.Typ = 'L' AND s.DateiNr > 0"))) {
        const int sz = r.toInt("SZNr");
        collectives_.insert(sz, {sz, r.boolean("Ausgefuehrt"), QStringLiteral("Lastschriftdatei %1").arg(r.toInt("Jahr"))});
        collectiveByMessage_.insert(r.text("MessageID"), sz);
        if (!r.text("InfoID").isEmpty()) collectiveByInfo_.insert(r.text("InfoID"), sz);
    }
    // The totals of the files not booked, for a batch credit the bank sends without any reference.
    QHash<int, Money> sums;
    // Sums the items of each file through their payment-info id. Items whose info belongs to no
    // file map to 0 and are skipped.
    for (auto i = sepaItems_.cbegin(); i != sepaItems_.cend(); ++i)
        if (const int sz = collectiveByInfo_.value(i->infoId)) sums[sz] += i->amount;
    // Only files not yet executed are offered by their total. A total shared by several files is
    // listed under each of them, and matchBatch then proposes none.
    for (auto c = sums.cbegin(); c != sums.cend(); ++c)
        if (!collectives_.value(c.key()).booked) collectivesBySum_[c.value().units()].append(c.key());
    // Deleted persons are skipped. Each remaining person is indexed by the joined words of the
    // surname, by surname plus the first word of the first name, and by member number.
    for (const auto& r : db.select(QStringLiteral("SELECT PNr, Name, Vorname, Mitgliedsnummer FROM PERSON WHERE COALESCE(Geloescht, 0) = 0"))) {
        const int pnr = r.toInt("PNr");
        names_.insert(pnr, r.text("Name") + QStringLiteral(", ") + r.text("Vorname"));
        const QString surname = matchWords(r.text("Name")).join(u' ');
        const QStringList first = matchWords(r.text("Vorname"));
        // A surname that reduces to no words cannot be found by name. surnameCount_ counts every
        // surname before the unique-only filter below, so matchPayer can tell quickly whether a
        // run of words is anyone's surname.
        if (surname.isEmpty()) continue;
        ++surnameCount_[surname];
        personsBySurname_[surname].append(pnr);
        if (!first.isEmpty()) personsByName_[surname + u'|' + first.front()].append(pnr);
        if (r.toInt("Mitgliedsnummer") > 0) personByMemberNumber_.insert(r.toInt("Mitgliedsnummer"), pnr);
    }
    // A surname alone names a person only when nobody else bears it.
    for (auto it = personsBySurname_.begin(); it != personsBySurname_.end();)
        it = it->size() == 1 ? std::next(it) : personsBySurname_.erase(it);
    // IBANs are normalised the same way as in matchPayer. One IBAN may lead to several persons,
    // each listed once.
    auto knowIban = [&](const QString& iban, int pnr) {
        const QString key = QString(iban).remove(u' ').toUpper();
        if (key.isEmpty() || pnr <= 0) return;
        QList<int>& list = personsByIban_[key];
        if (!list.contains(pnr)) list.append(pnr);
    };
    // Mandate IBANs are read first, newest year first, then the IBANs of earlier confirmed
    // payments.
    for (const auto& r : db.select(QStringLiteral("SELECT PNr, IBAN FROM MANDAT ORDER BY Jahr DESC"))) knowIban(r.text("IBAN"), r.toInt("PNr"));
    // Payers the treasurer confirmed before are known by their IBAN from then on.
    for (const auto& r : db.select(QStringLiteral("SELECT DISTINCT PNr, IBAN FROM AUSZUGSZEILE WHERE Entscheidung = 'b' AND PNr > 0"
                                                  " AND Gruppe IN ('z', 'v') AND Betrag > 0")))
        knowIban(r.text("IBAN"), r.toInt("PNr"));
    // Each partnership is stored in both directions, so either partner finds the other.
    for (const auto& r : db.select(QStringLiteral("SELECT PNr1, PNr2 FROM PARTNERSCHAFT"))) {
        partners_[r.toInt("PNr1")].append(r.toInt("PNr2"));
        partners_[r.toInt("PNr2")].append(r.toInt("PNr1"));
    }
    // Rules are kept with the most-taught first and, on equal counts, the newest first. other()
    // tries them in this order.
    for (const auto& r : db.select(QStringLiteral("SELECT IBAN, Muster, KontoNr, Steuerschluessel FROM ZUORDNUNGSREGEL"
                                                  " ORDER BY Anzahl DESC, RegelNr DESC")))
        rules_.push_back({r.text("IBAN"), r.text("Muster"), r.toInt("KontoNr"), r.text("Steuerschluessel")});
}

// Persons missing from names_, such as deleted ones, are named 'Person' with their number.
QString MatchContext::personName(int pnr) const { return names_.value(pnr, QStringLiteral("Person %1").arg(pnr)); }

QString MatchContext::invoiceText(const Invoice& i) const {
    return QStringLiteral("Rechnung %1 (%2, offen %3)").arg(i.number).arg(personName(i.person), money(i.rest));
}

// Tells what the amount does to the invoice. With a rest of 50, an amount of 30 is a part payment
// leaving 20, and an amount of 80 is an overpayment leaving a credit of 30. With a rest of 0 or
// less, the whole amount becomes credit.
QString MatchContext::paymentKind(const Invoice& i, Money amount) const {
    if (i.rest <= Money()) return QStringLiteral("Rechnung ist bezahlt: %1 werden Guthaben").arg(money(amount));
    if (amount == i.rest) return QStringLiteral("Zahlung");
    if (amount < i.rest) return QStringLiteral("Teilzahlung, Rest %1").arg(money(i.rest - amount));
    return QStringLiteral("Überzahlung, Guthaben %1").arg(money(amount - i.rest));
}

// A return reason is handled first, for any amount. Only credits then go through the batch,
// reference and payer steps, in that order, and the first proposal found is taken. Debits without
// a return reason go straight to other(), where only a rule can help.
Proposal MatchContext::match(const LineToMatch& line) const {
    if (const auto p = matchReturn(line)) return *p;
    if (line.amount > Money()) {
        if (const auto p = matchBatch(line)) return *p;
        if (const auto p = matchReference(line)) return *p;
        if (const auto p = matchPayer(line)) return *p;
        // The amount alone names nobody; it is told so the treasurer sees who might have paid.
        const auto fits = openByRest_.value(line.amount.units());
        // Named up to five; beyond that the count alone says enough.
        QSet<int> persons;
        // Collects distinct persons and stops once it holds six. Six is enough to say 'more than
        // 5', while the text names only five.
        QStringList who;
        for (qint64 rnr : fits) {
            const int pnr = invoices_.value(rnr).person;
            if (persons.contains(pnr)) continue;
            persons.insert(pnr);
            who << personName(pnr);
            if (who.size() > 5) break;
        }
        // For example, six distinct persons give 'mehr als 5' with the first five named.
        if (who.size() > 1)
            return other(line, QStringLiteral("Kein Zahler erkannt; der Betrag passt zu %1 Personen (%2)")
                                   .arg(who.size() > 5 ? QStringLiteral("mehr als 5") : QString::number(who.size()))
                                   .arg(who.mid(0, 5).join(QStringLiteral(", "))));
        // The invoice named is the first one with this rest, even when its person has several.
        if (who.size() == 1)
            return other(line, QStringLiteral("Kein Zahler erkannt; der Betrag passt nur zu Rechnung %1 (%2)").arg(fits.front()).arg(who.front()));
        // No open invoice has this rest, so only a rule can add anything.
        return other(line, QString());
    }
    return other(line, QString());
}

// A return debit gets an invoice only when it is a debit and its end-to-end id is both an invoice
// number and an item of a direct-debit file. Otherwise it is still reported as a return, but
// without an invoice.
std::optional<Proposal> MatchContext::matchReturn(const LineToMatch& line) const {
    if (line.returnReason.isEmpty()) return std::nullopt;
    const QString code = line.returnReason;
    QString why = QStringLiteral("Rücklastschrift ") + code;
    // returnReasonText hands back the code unchanged when it has no text for it. In that case a TS
    // prefix is shown as a text key, and NARR as a reason given in the free text.
    if (const QString text = returnReasonText(code); text != code) why += QStringLiteral(" (") + text + u')';
    else if (code.startsWith(QLatin1String("TS"))) why = QStringLiteral("Rücklastschrift (Textschlüssel %1)").arg(code.mid(2));
    else if (code == QLatin1String("NARR")) why = QStringLiteral("Rücklastschrift (Grund im Text)");
    const qint64 rnr = line.endToEndId.toLongLong();
    if (line.amount.isNegative() && invoices_.contains(rnr) && sepaItems_.contains(rnr)) {
        const Invoice& i = invoices_[rnr];
        Proposal p;
        p.group = kReturned;
        p.invoice = rnr;
        p.person = i.person;
        QStringList parts{why + QStringLiteral(": Rechnung %1 (%2) wird wieder offen").arg(rnr).arg(personName(i.person))};
        if (line.charges > Money()) parts << QStringLiteral("Gebühr %1").arg(money(line.charges));
        if (mandateEndsWith(code)) parts << QStringLiteral("Mandat wird gesperrt");
        p.reason = joined(parts);
        return p;
    }
    return other(line, why + QStringLiteral(" ohne Rechnung aus einer Lastschriftdatei"));
}

// Handles three cases: a credit with several detail transactions, a credit that names one of our
// files by payment-info or message id, and a bare credit whose amount equals one unbooked file's
// total. The payment-info id is tried before the message id, and 0 means no file.
std::optional<Proposal> MatchContext::matchBatch(const LineToMatch& line) const {
    const bool listed = line.details.size() > 1;
    int sz = collectiveByInfo_.value(line.paymentInfoId, collectiveByMessage_.value(line.messageId, 0));
    if (!listed && !sz) {
        // A batch without any reference: the amount may still be the total of one of our files.
        if (!line.iban.isEmpty() || !line.endToEndId.isEmpty()) return std::nullopt;
        const auto fits = collectivesBySum_.value(line.amount.units());
        // Only a unique total is proposed, and only as a suggestion, because nothing but the
        // amount ties the credit to the file.
        if (fits.size() == 1) {
            const Collective& c = collectives_[fits.front()];
            Proposal p;
            p.group = kSuggested;
            p.collective = c.szNr;
            p.reason = QStringLiteral("Betrag entspricht der %1 (%2); keine Referenz der Bank").arg(c.label, money(line.amount));
            return p;
        }
        return std::nullopt;
    }
    // With details, each detail's end-to-end id must be an item of our files, all from one file,
    // their sum must equal the credit, and none may be booked already. For example, details of 30
    // and 20 from one file match a credit of 50, while a credit of 45 is refused.
    if (listed) {
        // Every transaction must be a collection of one of our files, all of the same file.
        std::vector<std::pair<int, qint64>> found;
        Money sum;
        QSet<int> files;
        for (const auto& d : line.details) {
            const qint64 rnr = d.endToEndId.toLongLong();
            const auto item = sepaItems_.constFind(rnr);
            if (item == sepaItems_.cend()) return other(line, QStringLiteral("Sammelgutschrift mit Einzelumsatz %1, der in keiner Lastschriftdatei steht").arg(d.endToEndId));
            files.insert(collectiveByInfo_.value(item->infoId));
            // Keeps each detail number with its invoice number, so matchStatement can write RNr to
            // each AUSZUGSPOSTEN row.
            found.emplace_back(d.APNr, rnr);
            sum += d.amount;
        }
        // A 0 in the set means that some item's info belongs to no known file.
        if (files.size() != 1 || files.contains(0)) return other(line, QStringLiteral("Sammelgutschrift aus mehreren oder unbekannten Lastschriftdateien"));
        if (sum != line.amount)
            return other(line, QStringLiteral("Sammelgutschrift: die Einzelumsätze ergeben %1, gutgeschrieben %2").arg(money(sum), money(line.amount)));
        sz = *files.begin();
        const Collective& c = collectives_[sz];
        for (const auto& [apNr, rnr] : found)
            if (collectedBooked_.contains(rnr))
                return other(line, QStringLiteral("Sammelgutschrift der %1 mit der Lastschrift %2, die schon gebucht ist").arg(c.label).arg(rnr));
        Proposal p;
        p.group = kMatched;
        p.collective = sz;
        p.detailInvoices = std::move(found);
        p.reason = QStringLiteral("Sammelgutschrift der %1: %2 Lastschriften, %3").arg(c.label).arg(line.details.size()).arg(money(sum));
        return p;
    }
    // A batch named by its file's references, without its transactions: the whole block.
    const Collective& c = collectives_[sz];
    Money sum;
    int count = 0;
    // When the payment-info id is one of ours, only that block is summed. With just the message
    // id, every item of the file is summed.
    const QString info = collectiveByInfo_.contains(line.paymentInfoId) ? line.paymentInfoId : QString();
    for (auto i = sepaItems_.cbegin(); i != sepaItems_.cend(); ++i)
        if (info.isEmpty() ? collectiveByInfo_.value(i->infoId) == sz : i->infoId == info) {
            if (collectedBooked_.contains(i.key()))
                return other(line, QStringLiteral("Sammelgutschrift der %1 mit der Lastschrift %2, die schon gebucht ist").arg(c.label).arg(i.key()));
            sum += i->amount;
            ++count;
        }
    // The items must add up to the credit exactly; otherwise both sums are reported.
    if (sum != line.amount)
        return other(line, QStringLiteral("Sammelgutschrift der %1 über %2; die Datei%3 enthält %4").arg(c.label, money(line.amount),
                                                                                                      info.isEmpty() ? QString() : QStringLiteral(" (") + info + u')', money(sum)));
    Proposal p;
    p.group = kMatched;
    p.collective = sz;
    p.reason = QStringLiteral("Sammelgutschrift der %1%2: %3 Lastschriften, %4")
                   .arg(c.label, info.isEmpty() ? QString() : QStringLiteral(" (") + info + u')')
                   .arg(count)
                   .arg(money(sum));
    return p;
}

// Looks for invoice numbers in three sources, in order, and stops at the first source that names
// any invoice: an RF creditor reference (from the reference field, else found in the remittance),
// then numbers in the end-to-end id, then numbers in the remittance. Only numbers that are invoice
// numbers count, each only once.
std::optional<Proposal> MatchContext::matchReference(const LineToMatch& line) const {
    struct Named {
        qint64 rnr;
        QString how;
    };
    std::vector<Named> named;
    auto invoiceNamed = [&](qint64 rnr, const QString& how) {
        if (invoices_.contains(rnr) && std::none_of(named.begin(), named.end(), [&](const Named& n) { return n.rnr == rnr; }))
            named.push_back({rnr, how});
    };
    // The structured reference decides alone: it is checked by its check digits.
    std::optional<QString> rf = rfReferencePart(line.creditorReference);
    QString rfText = line.creditorReference;
    if (!rf) {
        rf = findRfReference(line.remittance);
        rfText = rf ? QStringLiteral("im Verwendungszweck") : QString();
    }
    if (rf) {
        const qint64 rnr = rf->toLongLong();
        if (invoices_.contains(rnr)) invoiceNamed(rnr, QStringLiteral("Referenz ") + (line.creditorReference.isEmpty() ? rfText : line.creditorReference.simplified()));
    }
    if (named.empty() && !line.endToEndId.isEmpty()) {
        for (qint64 rnr : numbersIn(line.endToEndId)) invoiceNamed(rnr, QStringLiteral("Ende-zu-Ende-Referenz ") + line.endToEndId);
    }
    if (named.empty())
        for (qint64 rnr : numbersIn(line.remittance)) invoiceNamed(rnr, QStringLiteral("Rechnungsnummer im Verwendungszweck"));
    if (named.empty()) return std::nullopt;
    // Two or more invoices named by the same source are left for the treasurer to assign.
    if (named.size() > 1) {
        QStringList numbers;
        for (const Named& n : named) numbers << QString::number(n.rnr);
        return other(line, QStringLiteral("Mehrere Rechnungen genannt (%1); bitte zuordnen").arg(numbers.join(QStringLiteral(", "))));
    }
    const Invoice& i = invoices_[named.front().rnr];
    // An invoice of a later year is named in the reason but not proposed, as decideLine also
    // refuses it.
    if (calendarYear_ > 0 && i.year > calendarYear_)
        return other(line, QStringLiteral("%1: Rechnung %2 gehört zum Jahr %3 und wird erst dann gebucht").arg(named.front().how).arg(i.number).arg(i.year));
    Proposal p;
    p.invoice = i.number;
    p.person = i.person;
    // A reference to an invoice that is paid already names it, but the money would become a credit.
    p.group = i.rest > Money() ? kMatched : kSuggested;
    p.reason = named.front().how + QStringLiteral(": ") + invoiceText(i) + QStringLiteral(", ") + paymentKind(i, line.amount);
    return p;
}

// Gathers evidence per person from the IBAN, from a member number in the remittance, and from
// names in the remittance and payer name. It then picks the person whose open invoices count and,
// among those, one invoice. A proposal from here is only ever a suggestion.
std::optional<Proposal> MatchContext::matchPayer(const LineToMatch& line) const {
    // Persons named by the line, each with how.
    QHash<int, QStringList> evidence;
    // Normalised the same way as the keys of personsByIban_.
    const QString iban = QString(line.iban).remove(u' ').toUpper();
    for (int pnr : personsByIban_.value(iban)) evidence[pnr] << QStringLiteral("IBAN");
    const QString text = line.remittance + u' ' + line.name;
    // Member numbers are searched only in the remittance, not in the payer name.
    if (const auto nr = memberNumberIn(line.remittance)) {
        if (const int pnr = personByMemberNumber_.value(*nr)) evidence[pnr] << QStringLiteral("Mitgliedsnummer %1").arg(*nr);
    }
    const QStringList words = matchWords(text);
    const QSet<QString> wordSet(words.begin(), words.end());
    auto named = [&](int pnr, const QString& how) {
        if (!evidence[pnr].contains(how)) evidence[pnr] << how;
    };
    // Surnames of one or two words, each with any first name the text holds: look-ups only.
    for (int w = 0; w < words.size(); ++w)
        for (int len = 1; len <= 2 && w + len <= words.size(); ++len) {
            // Each run of one or two adjacent words is tried as a surname. If any word of the line
            // is a first name for it, those persons are named by 'Name'; otherwise a surname borne
            // by one person alone names that person. For example, the words HANS MUELLER find the
            // key MUELLER|HANS.
            const QString surname = words.mid(w, len).join(u' ');
            // Skips runs of words that are no one's surname before doing the pair look-ups.
            if (!surnameCount_.contains(surname)) continue;
            bool withFirst = false;
            for (const QString& first : wordSet)
                for (int pnr : personsByName_.value(surname + u'|' + first)) {
                    named(pnr, QStringLiteral("Name"));
                    withFirst = true;
                }
            if (!withFirst)
                for (int pnr : personsBySurname_.value(surname)) named(pnr, QStringLiteral("Nachname"));
        }
    // No evidence means the line is left to the amount-only fallback in match.
    if (evidence.isEmpty()) return std::nullopt;

    // The person whose invoices count: the person named, or the partner who gets the invoices.
    struct Candidate {
        int payer, debtor;
        QStringList how;
    };
    std::vector<Candidate> candidates;
    // A named person with open invoices is the debtor; otherwise each of their partners with open
    // invoices is. A person and their partner can lead to the same debtor, so after sorting only
    // one candidate per debtor is kept.
    for (auto e = evidence.cbegin(); e != evidence.cend(); ++e) {
        if (openByPerson_.contains(e.key())) {
            candidates.push_back({e.key(), e.key(), e.value()});
            continue;
        }
        for (int partner : partners_.value(e.key()))
            if (openByPerson_.contains(partner)) candidates.push_back({e.key(), partner, e.value()});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.debtor < b.debtor; });
    candidates.erase(std::unique(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.debtor == b.debtor; }),
                     candidates.end());
    auto describe = [&](const Candidate& c) {
        QString s = c.how.join(QStringLiteral(", ")) + QStringLiteral(" von ") + personName(c.payer);
        if (c.payer != c.debtor) s += QStringLiteral(" (Partner von %1)").arg(personName(c.debtor));
        return s;
    };
    // The persons were named, but neither they nor their partners have an open invoice.
    if (candidates.empty()) {
        QStringList who;
        for (auto e = evidence.cbegin(); e != evidence.cend(); ++e) who << personName(e.key());
        return other(line, QStringLiteral("%1 hat keine offene Rechnung").arg(who.join(QStringLiteral(", "))));
    }
    // Several persons: the amount decides when it fits the open invoices of exactly one.
    auto fitting = [&](int debtor) {
        // Collects the debtor's open invoices whose rest equals the line amount exactly.
        std::vector<qint64> out;
        for (qint64 rnr : openByPerson_.value(debtor))
            if (invoices_[rnr].rest == line.amount) out.push_back(rnr);
        return out;
    };
    // With several debtors, only the one who has an invoice of exactly this amount is kept. For
    // example, with one debtor owing 40 and another 60, a credit of 60 keeps the second. If both
    // or neither owe 60, the line is ambiguous.
    if (candidates.size() > 1) {
        std::vector<Candidate> fit;
        for (const Candidate& c : candidates)
            if (!fitting(c.debtor).empty()) fit.push_back(c);
        if (fit.size() != 1) {
            QStringList who;
            for (const Candidate& c : candidates) who << personName(c.debtor);
            return other(line, QStringLiteral("Mehrdeutig: %1").arg(who.join(QStringLiteral(", "))));
        }
        candidates = fit;
    }
    // open is never empty here, since every candidate's debtor is a key of openByPerson_.
    const Candidate& c = candidates.front();
    const auto& open = openByPerson_[c.debtor];
    qint64 chosen = 0;
    QString how = describe(c);
    // A single open invoice is taken whatever the amount, so part payments and overpayments are
    // proposed too. With several open invoices, exactly one must have the line amount as its rest.
    if (open.size() == 1) {
        chosen = open.front();
    } else {
        const auto fit = fitting(c.debtor);
        if (fit.size() != 1)
            return other(line, QStringLiteral("%1: %2 offene Rechnungen, der Betrag passt zu %3").arg(how).arg(open.size())
                                   .arg(fit.empty() ? QStringLiteral("keiner") : QStringLiteral("mehreren")));
        chosen = fit.front();
        how += QStringLiteral("; der Betrag passt zu einer von %1 offenen Rechnungen").arg(open.size());
    }
    const Invoice& i = invoices_[chosen];
    Proposal p;
    p.group = kSuggested;
    p.invoice = i.number;
    p.person = i.person;
    p.reason = how + QStringLiteral(": ") + invoiceText(i) + QStringLiteral(", ") + paymentKind(i, line.amount);
    return p;
}

// Fallback for every line that no step matched. It first looks for a rule whose IBAN equals the
// line's normalised IBAN, then for a pattern rule without IBAN that occurs in the name, remittance
// or booking text, ignoring case. The order of rules_ decides between several hits. An account
// taken from a rule makes matchStatement treat the line as decided.
Proposal MatchContext::other(const LineToMatch& line, const QString& why) const {
    Proposal p;
    p.group = kOther;
    const QString iban = QString(line.iban).remove(u' ').toUpper();
    const QString text = (line.name + u' ' + line.remittance + u' ' + line.bookingText).toUpper();
    const Rule* rule = nullptr;
    QString ruleText;
    for (const Rule& r : rules_)
        if (!iban.isEmpty() && r.iban == iban) {
            rule = &r;
            ruleText = QStringLiteral("Regel IBAN %1").arg(iban);
            break;
        }
    if (!rule)
        for (const Rule& r : rules_)
            if (r.iban.isEmpty() && !r.pattern.isEmpty() && text.contains(r.pattern.toUpper())) {
                rule = &r;
                ruleText = QStringLiteral("Regel „%1“").arg(r.pattern);
                break;
            }
    QStringList parts;
    if (!why.isEmpty()) parts << why;
    if (rule) {
        p.account = rule->account;
        p.taxKey = rule->taxKey;
        parts << QStringLiteral("%1: Konto %2").arg(ruleText).arg(rule->account);
    } else {
        parts << QStringLiteral("Keine Regel: bitte Gegenkonto zuordnen");
    }
    p.reason = joined(parts);
    return p;
}

// Reads a statement's lines in Zeile order and attaches their detail transactions by AZNr. With
// undecidedOnly, lines decided by hand or already booked are left out, and so are their details.
std::vector<LineToMatch> linesOf(storage::Database& db, int kaNr, bool undecidedOnly) {
    std::vector<LineToMatch> out;
    QHash<int, size_t> index;
    const QString filter = undecidedOnly ? QStringLiteral(" AND COALESCE(VonHand, 0) = 0 AND COALESCE(Gebucht, 0) = 0") : QString();
    for (const auto& r : db.select(QStringLiteral("SELECT * FROM AUSZUGSZEILE WHERE KANr = ?") + filter + QStringLiteral(" ORDER BY Zeile"), {kaNr})) {
        LineToMatch l;
        l.AZNr = r.toInt("AZNr");
        l.amount = r.money("Betrag");
        l.name = r.text("Name");
        l.iban = r.text("IBAN");
        l.remittance = r.text("Verwendungszweck");
        l.bookingText = r.text("Buchungstext");
        l.endToEndId = r.text("EndToEndID");
        l.creditorReference = r.text("Referenz");
        l.messageId = r.text("NachrichtID");
        l.paymentInfoId = r.text("ZahlungsinfoID");
        l.returnReason = r.text("Rueckgabegrund");
        l.charges = r.money("Gebuehr");
        l.originalAmount = r.money("Originalbetrag");
        // index maps each AZNr to its position, so the details, read in APNr order, reach their
        // line.
        index.insert(l.AZNr, out.size());
        out.push_back(std::move(l));
    }
    for (const auto& r : db.select(QStringLiteral("SELECT p.APNr, p.AZNr, p.EndToEndID, p.Betrag FROM AUSZUGSPOSTEN p"
                                                  " JOIN AUSZUGSZEILE z ON z.AZNr = p.AZNr WHERE z.KANr = ? ORDER BY p.APNr"),
                                   {kaNr}))
        if (const auto at = index.constFind(r.toInt("AZNr")); at != index.cend())
            out[*at].details.push_back({r.toInt("APNr"), r.text("EndToEndID"), r.money("Betrag")});
    return out;
}

// Rematches every undecided line of statement kaNr using one fresh context, so decisions and rules
// written before the call are taken into account. Matched lines, returns and lines with an account
// from a rule are stored as decided (b), the rest as open (o), and the reason is cut to 200
// characters.
GroupCounts matchStatement(storage::Database& db, int kaNr) {
    const MatchContext context(db);
    GroupCounts counts;
    storage::Statement line = db.prepare(QStringLiteral(
        "UPDATE AUSZUGSZEILE SET Gruppe = ?, Grund = ?, Entscheidung = ?, RNr = ?, PNr = ?, SZNr = ?, KontoNr = ?,"
        " Steuerschluessel = ? WHERE AZNr = ?"));
    storage::Statement detail = db.prepare(QStringLiteral("UPDATE AUSZUGSPOSTEN SET RNr = ? WHERE APNr = ?"));
    for (const LineToMatch& l : linesOf(db, kaNr, true)) {
        const Proposal p = context.match(l);
        const bool sure = p.group == kMatched || p.group == kReturned || (p.group == kOther && p.account > 0);
        // Both statements are prepared once and reset before each use.
        line.reset();
        line.bind(1, QString(QChar::fromLatin1(p.group)))
            .bind(2, p.reason.left(200))
            .bind(3, sure ? QStringLiteral("b") : QStringLiteral("o"))
            .bind(4, p.invoice)
            .bind(5, p.person)
            .bind(6, p.collective)
            .bind(7, p.account)
            .bind(8, p.taxKey)
            .bind(9, l.AZNr)
            .run();
        // Each detail of a batch gets the invoice that its end-to-end id names.
        for (const auto& [apNr, rnr] : p.detailInvoices) {
            detail.reset();
            detail.bind(1, rnr).bind(2, apNr).run();
        }
        switch (p.group) {
        case kMatched: ++counts.matched; break;
        case kReturned: ++counts.returned; break;
        case kSuggested: ++counts.suggested; break;
        default: ++counts.other;
        }
    }
    return counts;
}

}  // namespace plvx::bankimport
