// The help of plvx-cli and the one JSON shape of its lists, checked over every command the
// program registers (commands added later are covered without touching this file).
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace plvx;

namespace {

using Result = test::CliResult;
using test::runCli;

// The command words of each entry of `--help` ("  person list [--selection …]" → "person list").
QStringList commandNames(const QString& help) {
    QStringList names;
    bool inCommands = false;
    for (const QString& line : help.split(u'\n')) {
        if (line == QLatin1String("Befehle:")) {
            inCommands = true;
            continue;
        }
        if (!inCommands || !line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("      "))) continue;
        QStringList words;
        static const QRegularExpression word(QStringLiteral("^[a-z][a-z-]*$"));
        for (const QString& token : line.trimmed().split(u' ')) {
            if (!word.match(token).hasMatch()) break;
            words << token;
        }
        names << words.join(u' ');
    }
    return names;
}

// The words of an example after its global options.
QString exampleCommand(const QString& example) {
    QStringList tokens = example.split(u' ', Qt::SkipEmptyParts);
    static const QStringList withValue{"--root", "--verein", "--today", "--now"};
    static const QStringList flags{"--yes", "--no", "--json"};
    while (!tokens.isEmpty()) {
        if (withValue.contains(tokens.front())) tokens.remove(0, std::min<qsizetype>(2, tokens.size()));
        else if (flags.contains(tokens.front())) tokens.removeFirst();
        else break;
    }
    return tokens.join(u' ');
}

TEST(CliHelp, ListsEveryCommandSpeltOutAndExplainsEachWithAnExample) {
    test::TempStartDir dir{QString()};
    const Result all = runCli(dir.startDir(), {"--help"});
    ASSERT_EQ(all.exitCode, 0);
    EXPECT_FALSE(all.out.contains(u'…')) << "an option left out of the help";
    const QStringList names = commandNames(all.out);
    ASSERT_GE(names.size(), 40);
    for (const char* known : {"person list", "list", "account add", "colony add", "check iban"})
        EXPECT_TRUE(names.contains(QLatin1String(known))) << known;

    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const Result one = runCli(dir.startDir(), QStringList{"help"} + name.split(u' '));
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        EXPECT_TRUE(one.out.startsWith(QStringLiteral("Aufruf: plvx-cli ") + name));
        EXPECT_FALSE(one.out.contains(u'…'));
        // A summary line, and an example that calls this very command.
        const QStringList lines = one.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        const auto example = std::find_if(lines.begin(), lines.end(), [](const QString& l) {
            return l.startsWith(QLatin1String("Beispiel: plvx-cli "));
        });
        ASSERT_NE(example, lines.end());
        EXPECT_TRUE(exampleCommand(example->mid(19)).startsWith(name + u' ') ||
                    exampleCommand(example->mid(19)) == name)
            << example->toStdString();
    }

    // Every group of commands ("meter", "person child") is explained by `help GROUP`: each of its
    // commands with its usage.
    QMap<QString, QStringList> groups;
    for (const QString& name : names) {
        const QStringList words = name.split(u' ');
        for (qsizetype n = 1; n < words.size(); ++n) groups[words.mid(0, n).join(u' ')] << name;
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const Result group = runCli(dir.startDir(), QStringList{"help"} + it.key().split(u' '));
        ASSERT_EQ(group.exitCode, 0) << group.err.toStdString();
        // (A command whose usage starts with a word, "print buch BERICHT", is its own group.)
        for (const QString& member : it.value())
            EXPECT_TRUE(group.out.contains(QStringLiteral("\n  ") + member) ||
                        group.out.startsWith(QStringLiteral("Aufruf: plvx-cli ") + member))
                << member.toStdString();
    }

    // "--help" after a command explains that command; an unknown one is a usage error.
    EXPECT_TRUE(runCli(dir.startDir(), {"person", "list", "--help"})
                    .out.startsWith(QStringLiteral("Aufruf: plvx-cli person list")));
    EXPECT_EQ(runCli(dir.startDir(), {"help", "gardening"}).exitCode, 2);
}

// Amounts in JSON read the same in every command: a decimal point and two decimals (four for
// parts of a cent), never the German display form "1.234,56" nor padded "15.4700".
void expectMachineAmounts(const QJsonValue& v) {
    static const QRegularExpression german(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
    static const QRegularExpression padded(QStringLiteral("^-?\\d+\\.\\d{2}\\d*0$"));
    if (v.isObject()) {
        for (const QJsonValue& x : v.toObject()) expectMachineAmounts(x);
    } else if (v.isArray()) {
        for (const QJsonValue& x : v.toArray()) expectMachineAmounts(x);
    } else if (v.isString()) {
        EXPECT_FALSE(german.match(v.toString()).hasMatch()) << v.toString().toStdString();
        EXPECT_FALSE(padded.match(v.toString()).hasMatch()) << v.toString().toStdString();
    }
}

TEST(CliJson, EveryListIsAnObjectWithItsRowsAndTheirCount) {
    test::TempStartDir dir{QString()};
    const QStringList base{"--today", "01.03.2026", "--verein", "Demo"};
    Result r = runCli(dir.startDir(), base + QStringList{"--yes", "demo", "--members", "6", "--seed", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Invoices give the lists amounts to show.
    r = runCli(dir.startDir(), base + QStringList{"--yes", "invoices", "create", "--date", "01.03.2026"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Arguments a list needs beyond --json; a list of one record's rows (reading list) is called
    // without its record, which is a usage error, and left to its own tests.
    const QMap<QString, QStringList> needs{{"account list", {"--year", "2026"}},
                                           {"meter list", {"w"}},
                                           {"mainmeter list", {"s"}},
                                           {"settlement list", {"w"}}};
    const QStringList names = commandNames(runCli(dir.startDir(), {"--help"}).out);
    int lists = 0;
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(" list"))) continue;
        SCOPED_TRACE(name.toStdString());
        r = runCli(dir.startDir(), base + QStringList{"--json"} + name.split(u' ') + needs.value(name));
        if (r.exitCode == 2 && !needs.contains(name)) continue;
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8());
        ASSERT_TRUE(doc.isObject()) << r.out.toStdString();
        const QJsonObject o = doc.object();
        ASSERT_TRUE(o.value("rows").isArray());
        EXPECT_EQ(o.value("count").toInt(-1), o.value("rows").toArray().size());
        expectMachineAmounts(o);
        ++lists;
    }
    EXPECT_GE(lists, 7);
    // The rows are the records the text output counts, with what they were chosen by beside them.
    r = runCli(dir.startDir(), base + QStringList{"person", "list", "--selection", "mitglieder"});
    const QString total = r.out.trimmed().split(u'\n').last();
    ASSERT_TRUE(total.startsWith(QStringLiteral("Mitglieder – Anzahl: "))) << total.toStdString();
    r = runCli(dir.startDir(), base + QStringList{"--json", "person", "list", "--selection", "mitglieder"});
    const QJsonObject persons = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_GE(persons.value("count").toInt(), 6);
    EXPECT_EQ(QString::number(persons.value("count").toInt()), total.section(u' ', -1));
    EXPECT_EQ(persons.value("selection").toString(), QStringLiteral("Mitglieder"));

    // `person list` takes the order words of `list`.
    r = runCli(dir.startDir(), base + QStringList{"person", "list", "--order", "mitgliedsnummer"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = runCli(dir.startDir(), base + QStringList{"person", "list", "--order", "alter"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Unbekannte Sortierung: alter"))) << r.err.toStdString();
}

// Every key with the JSON type it has, collected through nested objects and arrays; null stands
// for "none" and has no type of its own.
void collectTypes(const QJsonValue& v, const QString& key, const QString& where, QMap<QString, QMap<QString, QString>>& types,
                  QStringList& badValues) {
    static const QRegularExpression paddedKey(QStringLiteral("^0{4,}"));
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) collectTypes(it.value(), it.key(), where, types, badValues);
        if (!key.isEmpty()) types[key].insert(QStringLiteral("object"), where);
        return;
    }
    if (v.isArray()) {
        for (const QJsonValue& x : v.toArray()) collectTypes(x, QString(), where, types, badValues);
        if (!key.isEmpty()) types[key].insert(QStringLiteral("array"), where);
        return;
    }
    if (v.isNull() || key.isEmpty()) {
        if (v.isString() && (v.toString().endsWith(u' ') || paddedKey.match(v.toString()).hasMatch()))
            badValues << where + QStringLiteral(": \"") + v.toString() + u'"';
        return;
    }
    if (v.isString()) {
        if (v.toString().endsWith(u' ') || paddedKey.match(v.toString()).hasMatch())
            badValues << where + u' ' + key + QStringLiteral(": \"") + v.toString() + u'"';
        types[key].insert(QStringLiteral("string"), where);
    } else if (v.isDouble()) {
        types[key].insert(QStringLiteral("number"), where);
    } else if (v.isBool()) {
        types[key].insert(QStringLiteral("bool"), where);
    }
}

TEST(CliJson, EachKeyHasOneTypeInEveryListAndNoValueAPaddedKey) {
    test::TempStartDir dir{QString()};
    const QStringList base{"--today", "01.03.2026", "--verein", "Demo"};
    auto run = [&](const QStringList& args) {
        const Result r = runCli(dir.startDir(), base + args);
        EXPECT_EQ(r.exitCode, 0) << args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        return r;
    };
    run({"--yes", "demo", "--stammdaten", "--members", "8", "--seed", "3"});
    // Meters with their readings and settlements on two leased gardens, invoices, a user: every list
    // has rows to show.
    for (const char* kind : {"w", "s"})
        run({"consumption", "settings", kind, "--method", "o", "--period", "current", "--preis1", "2,00"});
    const QJsonArray gardens = QJsonDocument::fromJson(run({"--json", "garden", "list"}).out.toUtf8()).object()["rows"].toArray();
    for (const auto& [kind, flag, mainMeter] : {std::tuple{"w", "Wasserzaehler", "1"}, std::tuple{"s", "Stromzaehler", "2"}}) {
        int meters = 0;
        for (const QJsonValue& g : gardens) {
            const QJsonObject garden = g.toObject();
            if (!garden.value("Paechter").toBool() || garden.value(QLatin1String(flag)).toBool() || meters == 2) continue;
            const QString meter = QString::fromLatin1(kind).toUpper() + QString::number(++meters);
            run({"meter", "add", kind, "--garten", garden.value("GBez").toString(), "--nummer", meter, "--hauptzaehler",
                 mainMeter, "--stand", "100", "--date", "31.12.2025"});
            run({"reading", "add", kind, meter, "--date", "01.03.2026", "--stand", "110,4"});
        }
        ASSERT_EQ(meters, 2) << kind;
        run({"settle", kind, "--batch", "--date", "01.03.2026"});
    }
    run({"--yes", "invoices", "create", "--date", "01.03.2026"});
    run({"sepa", "create", "L", "--due", "20.03.2026"});
    run({"--yes", "payment-accounts", "default"});
    run({"--yes", "bank-statement", "import", QStringLiteral(PLVX_SOURCE_DIR_DEFAULT "/tests/bankimport/fixtures/mt940.sta"),
         "--konto", "bank1"});
    test::writeTextFile(dir.path("pw.txt"), "Kassenwart-2026\n");
    run({"user", "add", "kasse", "--password-file", dir.path("pw.txt")});

    // Every list the help names, with what it needs beyond --json, and both kinds where there are two.
    const QMap<QString, QList<QStringList>> needs{{"account list", {{"--year", "2026"}}},
                                                  {"meter list", {{"w"}, {"s"}}},
                                                  {"mainmeter list", {{"w"}, {"s"}}},
                                                  {"settlement list", {{"w"}, {"s"}}},
                                                  {"reading list", {{"w", "W1"}}},
                                                  {"statement-layout list", {{"bilanz"}, {"guv"}}}};
    QMap<QString, QMap<QString, QString>> types;  // key → type → the list it was seen in
    QStringList badValues;
    int lists = 0;
    QStringList names = commandNames(runCli(dir.startDir(), {"--help"}).out);
    names << "reading consumption" << "bank-statement match";
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(" list")) && name != QLatin1String("reading consumption") &&
            name != QLatin1String("bank-statement match"))
            continue;
        for (const QStringList& extra : needs.value(name, {QStringList{"w"}})) {
            const QStringList call = name.split(u' ') + (needs.contains(name) || name == u"reading consumption" ? extra : QStringList{});
            const Result r = runCli(dir.startDir(), base + QStringList{"--json"} + call);
            if (r.exitCode == 2 && !needs.contains(name)) continue;  // a list of one record's rows
            ASSERT_EQ(r.exitCode, 0) << call.join(u' ').toStdString() << "\n" << r.err.toStdString();
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            ASSERT_TRUE(o.value("rows").isArray()) << call.join(u' ').toStdString();
            EXPECT_GT(o.value("count").toInt(), 0) << call.join(u' ').toStdString() << " shows nothing to check";
            collectTypes(o, QString(), call.join(u' '), types, badValues);
            // The text form shows the same values: no sort key, no field with a trailing blank.
            static const QRegularExpression paddedKey(QStringLiteral("(^|[ ;])0{4,}"));
            for (const QString& line : runCli(dir.startDir(), base + call).out.split(u'\n', Qt::SkipEmptyParts)) {
                if (paddedKey.match(line).hasMatch()) badValues << call.join(u' ') + QStringLiteral(" (Text): ") + line;
                for (const QString& field : line.split(u';'))
                    if (field.endsWith(u' ') && line.contains(u';'))
                        badValues << call.join(u' ') + QStringLiteral(" (Text): ") + line;
            }
            ++lists;
        }
    }
    EXPECT_GE(lists, 20);
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value().size() == 1) continue;
        QStringList seen;
        for (auto t = it.value().cbegin(); t != it.value().cend(); ++t) seen << t.key() + QStringLiteral(" in ") + t.value();
        ADD_FAILURE() << "\"" << it.key().toStdString() << "\" has several types: " << seen.join(", ").toStdString();
    }
    EXPECT_EQ(badValues, QStringList()) << "values with a padded key or a trailing blank";
    // Numbers in text are German, in JSON plain.
    EXPECT_TRUE(runCli(dir.startDir(), base + QStringList{"reading", "list", "w", "W1"}).out.contains(";110,4;j"));
    EXPECT_TRUE(runCli(dir.startDir(), base + QStringList{"reading", "consumption", "w"}).out.contains("W1;2026;10,4;"));
}

// A refusal (exit code 1) is labelled as an error.
TEST(CliMessages, RefusalsAreLabelledAsErrors) {
    test::TempStartDir dir{QString()};
    const QStringList base{"--today", "01.03.2026", "--verein", "Demo"};
    ASSERT_EQ(runCli(dir.startDir(), base + QStringList{"--yes", "demo", "--members", "3", "--seed", "1"}).exitCode, 0);
    const std::pair<QStringList, const char*> refused[] = {
        {{"person", "show", "999"}, "Fehler: Die Person 999 ist nicht vorhanden."},
        {{"--yes", "garden", "delete", "9999"}, "Fehler: Den Garten 9999 gibt es nicht."}};
    for (const auto& [call, message] : refused) {
        SCOPED_TRACE(call.join(u' ').toStdString());
        const Result r = runCli(dir.startDir(), base + call);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.trimmed(), QString::fromUtf8(message));
    }
}

}  // namespace
