/*
 * Parses the report text language into expression trees and templates, and turns values into
 * printed text. ExprParser is a recursive-descent parser that walks one string with a single
 * cursor: parseSum reads left-associative chains of "+" and "-", and parseTerm decides each term's
 * kind from its first characters. TemplateParser collects runs of literal text, turns each "{…}"
 * into a placeholder expression with an optional format after "|", and recurses into "[…]"
 * optional segments. Both parsers report a fault by throwing LayoutError with the whole text they
 * were given. The free helpers below walk the finished trees and implement emptiness, "+"/"-" on
 * values and formatting in German conventions.
 */
#include "reports/expression.h"

#include "common/money.h"

#include <QDate>
#include <QLocale>

namespace plvx::reports {
namespace {

// Names accepted before "(" in parseTerm, in lower case. An unlisted name is refused while
// parsing, so evaluation never meets an unknown function; the number of arguments is checked
// separately by checkArity.
const QStringList kFunctions = {QStringLiteral("page"),  QStringLiteral("pages"), QStringLiteral("today"),
                                QStringLiteral("rowno"), QStringLiteral("count"), QStringLiteral("sum"),
                                QStringLiteral("join"),  QStringLiteral("currency"), QStringLiteral("any"),
                                QStringLiteral("rowpage"), QStringLiteral("rowpages")};

class ExprParser {
public:
    explicit ExprParser(const QString& text) : s_(text) {}

    // Refuses anything left over after one full expression: for "a b" parseSum stops after "a",
    // and the remaining "b" raises "unerwartetes Zeichen".
    ExprPtr parseAll() {
        ExprPtr e = parseSum();
        skipBlanks();
        if (pos_ < s_.size()) fail(QStringLiteral("unerwartetes Zeichen „%1“").arg(s_.at(pos_)));
        return e;
    }

private:
    // The message quotes the complete expression text, not only the faulty spot, so the user can
    // find it in the layout file.
    [[noreturn]] void fail(const QString& what) const {
        throw LayoutError(QStringLiteral("Ausdruck „%1“ fehlerhaft: %2").arg(s_, what));
    }
    void skipBlanks() {
        while (pos_ < s_.size() && s_.at(pos_).isSpace()) ++pos_;
    }
    // Skips blanks first, so after a true result pos_ sits exactly on c; parseSum and parseTerm
    // rely on this when they read s_.at(pos_) or step over c with ++pos_.
    bool peek(QChar c) {
        skipBlanks();
        return pos_ < s_.size() && s_.at(pos_) == c;
    }
    void expect(QChar c) {
        if (!peek(c)) fail(QStringLiteral("„%1“ erwartet").arg(c));
        ++pos_;
    }
    // Takes a run of letters, digits and underscores. An empty run fails, which catches for
    // example "Conn." with nothing after the dot.
    QString identifier() {
        skipBlanks();
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_.at(pos_).isLetterOrNumber() || s_.at(pos_) == u'_')) ++pos_;
        if (start == pos_) fail(QStringLiteral("Name erwartet"));
        return s_.mid(start, pos_ - start);
    }

    // Left-associative: "a - b + c" builds Binary('+', Binary('-', a, b), c). The operator is read
    // at pos_ because the peek that succeeded left the cursor on it.
    ExprPtr parseSum() {
        ExprPtr left = parseTerm();
        while (peek(u'+') || peek(u'-')) {
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Kind::Binary;
            e->op = s_.at(pos_++);
            e->left = left;
            e->right = parseTerm();
            left = e;
        }
        return left;
    }

    ExprPtr parseTerm() {
        skipBlanks();
        if (pos_ >= s_.size()) fail(QStringLiteral("Ausdruck fehlt"));
        auto e = std::make_shared<Expr>();
        const QChar c = s_.at(pos_);
        // A text literal has no escape; the next quote always closes it, so a quote cannot appear
        // inside the text.
        if (c == u'\'') {
            ++pos_;
            QString text;
            while (pos_ < s_.size() && s_.at(pos_) != u'\'') text += s_.at(pos_++);
            if (pos_ >= s_.size()) fail(QStringLiteral("schließendes ' fehlt"));
            ++pos_;
            e->literal = text;
            return e;
        }
        // Only unsigned whole numbers: "-3" is not a term, and in "1.5" the number stops at the
        // dot, after which parseAll refuses the ".". QString::toLongLong gives 0 for digit runs
        // too long for 64 bits.
        if (c.isDigit()) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && s_.at(pos_).isDigit()) ++pos_;
            e->literal = s_.mid(start, pos_ - start).toLongLong();
            return e;
        }
        const QString name = identifier();
        // Function names are lower-cased, so "SUM(" and "sum(" are the same call; "()" directly
        // leaves args empty.
        if (peek(u'(')) {
            ++pos_;
            e->kind = Expr::Kind::Call;
            e->name = name.toLower();
            if (!kFunctions.contains(e->name)) fail(QStringLiteral("unbekannte Funktion %1()").arg(name));
            if (!peek(u')')) {
                e->args.push_back(parseSum());
                while (peek(u',')) {
                    ++pos_;
                    e->args.push_back(parseSum());
                }
            }
            expect(u')');
            checkArity(*e);
            return e;
        }
        // Conn[Key=expr].Field: the key is a full sum expression, parsed up to the "]".
        if (peek(u'[')) {
            ++pos_;
            e->kind = Expr::Kind::Lookup;
            e->connection = name;
            e->keyField = identifier();
            expect(u'=');
            e->key = parseSum();
            expect(u']');
            expect(u'.');
            e->field = identifier();
            return e;
        }
        if (peek(u'.')) {
            ++pos_;
            e->kind = Expr::Kind::Field;
            e->connection = name;
            e->field = identifier();
            return e;
        }
        // This prefix check comes only after the call, lookup and dot checks, so "P_x.Feld" is
        // still a field of connection P_x rather than a parameter.
        if (name.startsWith(QLatin1String("P_"), Qt::CaseInsensitive)) {
            e->kind = Expr::Kind::Parameter;
            e->name = name;
            return e;
        }
        // Any other bare name is a field of the band's own connection, which the empty connection
        // marks.
        e->kind = Expr::Kind::Field;
        e->field = name;
        return e;
    }

    // sum takes exactly one argument, count none or one, join one or two, any at least one, and
    // every other function none; "page(1)" is refused.
    void checkArity(const Expr& e) const {
        const auto n = e.args.size();
        const bool ok = (e.name == u"sum" && n == 1) || (e.name == u"count" && n <= 1) ||
                        (e.name == u"join" && (n == 1 || n == 2)) ||
                        (e.name == u"any" && n >= 1) ||
                        (e.name != u"sum" && e.name != u"count" && e.name != u"join" && e.name != u"any" && n == 0);
        if (!ok) fail(QStringLiteral("falsche Zahl von Argumenten für %1()").arg(e.name));
    }

    QString s_;
    qsizetype pos_ = 0;
};

// Reads the text after "|" in a placeholder. The name before the first colon is trimmed and
// lower-cased, and the rest is its argument. "num:3" gives Number with 3 decimals, "num" keeps the
// default 2, and "num:7" or "num:x" is refused. "money: nz" is accepted because the argument is
// trimmed before it is compared.
Format parseFormat(const QString& formatText, const QString& source) {
    Format f;
    const qsizetype colon = formatText.indexOf(u':');
    const QString name = (colon < 0 ? formatText : formatText.left(colon)).trimmed().toLower();
    const QString arg = colon < 0 ? QString() : formatText.mid(colon + 1);
    auto bad = [&]() { throw LayoutError(QStringLiteral("Format „%1“ in „%2“ ist unbekannt").arg(formatText, source)); };
    if (name == u"money" || name == u"amount") {
        f.kind = name == u"money" ? Format::Kind::Money : Format::Kind::Amount;
        if (arg.trimmed() == u"nz") f.blankZero = true;
        else if (!arg.isEmpty()) bad();
    } else if (name == u"date") {
        f.kind = Format::Kind::Date;
    } else if (name == u"num") {
        f.kind = Format::Kind::Number;
        bool ok = true;
        if (!arg.isEmpty()) f.decimals = arg.toInt(&ok);
        if (!ok || f.decimals < 0 || f.decimals > 6) bad();
    } else if (name == u"int") {
        f.kind = Format::Kind::Integer;
        if (arg.trimmed() == u"nz") f.blankZero = true;
        else if (!arg.isEmpty()) bad();
    } else if (name == u"yesno") {
        f.kind = Format::Kind::YesNo;
    } else if (name == u"upper") {
        f.kind = Format::Kind::Upper;
    } else if (name == u"map") {
        f.kind = Format::Kind::Map;
        // Pairs are split at ";" with empty pieces dropped, and each pair is split at its first
        // "=": "w=Frau;m=Herr" gives (w, Frau) and (m, Herr), and "a=b=c" gives code "a" with text
        // "b=c". Codes are not trimmed.
        for (const QString& pair : arg.split(u';', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            if (eq < 0) bad();
            f.map.append({pair.left(eq), pair.mid(eq + 1)});
        }
    } else {
        bad();
    }
    return f;
}

class TemplateParser {
public:
    explicit TemplateParser(const QString& text) : s_(text) {}

    // With inOptional set, returns at the matching "]" and fails at the end of the text. At top
    // level a "]" is an error. The recursion shares pos_, so the caller continues after the "]".
    std::vector<TemplatePart> parse(bool inOptional) {
        std::vector<TemplatePart> parts;
        QString literal;
        auto flush = [&]() {
            if (literal.isEmpty()) return;
            TemplatePart p;
            p.literal = literal;
            parts.push_back(std::move(p));
            literal.clear();
        };
        while (pos_ < s_.size()) {
            const QChar c = s_.at(pos_);
            // A backslash takes the next character as literal text, which lets "{", "[", "]" and
            // "\" appear in the output. A backslash as the last character falls to the plain-text
            // branch below.
            if (c == u'\\' && pos_ + 1 < s_.size()) {
                literal += s_.at(pos_ + 1);
                pos_ += 2;
            } else if (c == u'{') {
                flush();
                // The placeholder ends at the first "}", so neither its expression nor its format
                // can contain a "}".
                const qsizetype end = s_.indexOf(u'}', pos_);
                if (end < 0) fail(QStringLiteral("schließende } fehlt"));
                const QString inner = s_.mid(pos_ + 1, end - pos_ - 1);
                const qsizetype bar = inner.indexOf(u'|');
                TemplatePart p;
                p.kind = TemplatePart::Kind::Placeholder;
                // An error inside the placeholder quotes only the expression before "|", while a
                // format error names the whole template.
                p.expr = ExprParser(bar < 0 ? inner : inner.left(bar)).parseAll();
                if (bar >= 0) p.format = parseFormat(inner.mid(bar + 1), s_);
                parts.push_back(std::move(p));
                pos_ = end + 1;
            } else if (c == u'[') {
                flush();
                ++pos_;
                TemplatePart p;
                p.kind = TemplatePart::Kind::Optional;
                p.parts = parse(true);
                parts.push_back(std::move(p));
            } else if (c == u']') {
                if (!inOptional) fail(QStringLiteral("] ohne ["));
                flush();
                ++pos_;
                return parts;
            } else {
                literal += c;
                ++pos_;
            }
        }
        if (inOptional) fail(QStringLiteral("schließende ] fehlt"));
        flush();
        return parts;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw LayoutError(QStringLiteral("Text „%1“ fehlerhaft: %2").arg(s_, what));
    }
    QString s_;
    qsizetype pos_ = 0;
};

// Walks in order of appearance and descends into optional segments, so nested placeholders are
// visited as well.
void visitParts(const std::vector<TemplatePart>& parts, const std::function<void(const ExprPtr&)>& visit) {
    for (const TemplatePart& p : parts) {
        if (p.kind == TemplatePart::Kind::Placeholder) visit(p.expr);
        else if (p.kind == TemplatePart::Kind::Optional) visitParts(p.parts, visit);
    }
}

// Bool counts as whole, so true acts as 1 and false as 0 in combine and isEmptyValue.
bool isWhole(const QVariant& v) {
    const int t = v.metaType().id();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::ULongLong || t == QMetaType::UInt ||
           t == QMetaType::Bool;
}

bool isNumeric(const QVariant& v) { return isWhole(v) || v.metaType().id() == QMetaType::Double; }

}  // namespace

// An empty text yields no parts, so Template::isEmpty is true.
Template parseTemplate(const QString& text) {
    Template t;
    t.source = text;
    t.parts = TemplateParser(text).parse(false);
    return t;
}

ExprPtr parseExpression(const QString& text) { return ExprParser(text).parseAll(); }

// Pre-order: the node, then a lookup's key, a binary's left and right sides, and a call's
// arguments in order.
void forEachNode(const ExprPtr& e, const std::function<void(const Expr&)>& visit) {
    if (!e) return;
    visit(*e);
    forEachNode(e->key, visit);
    forEachNode(e->left, visit);
    forEachNode(e->right, visit);
    for (const ExprPtr& a : e->args) forEachNode(a, visit);
}

void forEachExpression(const Template& t, const std::function<void(const ExprPtr&)>& visit) {
    visitParts(t.parts, visit);
}

// The text "0" is not empty, since only numeric types are compared with zero; a false bool is
// empty.
bool isEmptyValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return true;
    if (isWhole(v)) return v.toLongLong() == 0;
    if (v.metaType().id() == QMetaType::Double) return v.toDouble() == 0.0;
    return v.toString().isEmpty();
}

// Null counts as numeric zero, so 3 + null gives 3. If either side is not numeric, "+" joins the
// texts (null joins as "") and "-" yields an invalid QVariant. "'Herr ' + Name" therefore gives
// text.
QVariant combine(const QVariant& a, QChar op, const QVariant& b) {
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    const bool aNum = aNull || isNumeric(a);
    const bool bNum = bNull || isNumeric(b);
    if (!aNum || !bNum) {
        if (op == u'+') return QString(a.toString() + b.toString());
        return QVariant();
    }
    // When both sides are whole numbers they are added in 64 bits, so money units stay exact:
    // 12500 + 7500 gives 20000. Once one side is a double the result is a double: 2 + 0.5 gives
    // 2.5.
    if ((aNull || isWhole(a)) && (bNull || isWhole(b))) {
        const qlonglong x = aNull ? 0 : a.toLongLong();
        const qlonglong y = bNull ? 0 : b.toLongLong();
        return QVariant::fromValue<qlonglong>(op == u'+' ? x + y : x - y);
    }
    const double x = aNull ? 0.0 : a.toDouble();
    const double y = bNull ? 0.0 : b.toDouble();
    return op == u'+' ? x + y : x - y;
}

QString formatValue(const QVariant& v, const Format& f, const QString& currency) {
    // The German locale gives a decimal comma and a dot as the thousands separator.
    static const QLocale german(QLocale::German, QLocale::Germany);
    const bool null = !v.isValid() || v.isNull();
    switch (f.kind) {
    case Format::Kind::None:
        if (null) return QString();
        // Up to 12 significant digits with no trailing zeros: 2.5 prints "2,5".
        if (v.metaType().id() == QMetaType::Double) return german.toString(v.toDouble(), 'g', 12);
        return v.toString();
    case Format::Kind::Money:
    case Format::Kind::Amount: {
        // Money columns and sums of them hold ten-thousandths.
        if (null && f.blankZero) return QString();
        // Without ":nz", a null value prints as a zero amount rather than nothing.
        const Money m = Money::fromUnits(null ? 0 : v.toLongLong());
        if (m.isZero() && f.blankZero) return QString();
        return f.kind == Format::Kind::Money ? m.toGerman(currency) : m.toGerman();
    }
    case Format::Kind::Date: {
        if (null) return QString();
        const QString s = v.toString();
        const QDate iso = QDate::fromString(s, Qt::ISODate);
        // ISO text (yyyy-MM-dd) becomes dd.MM.yyyy; any other text is printed unchanged.
        return iso.isValid() ? iso.toString(QStringLiteral("dd.MM.yyyy")) : s;
    }
    case Format::Kind::Number:
        if (null) return QString();
        // Fixed decimals with grouping: 1234.5 with "num:2" prints "1.234,50".
        return german.toString(v.toDouble(), 'f', f.decimals);
    case Format::Kind::Integer: {
        if (null) return QString();
        // Rounds to the nearest whole number and prints it without grouping: 1234.6 prints "1235".
        const qint64 n = qRound64(v.toDouble());
        return n == 0 && f.blankZero ? QString() : QString::number(n);
    }
    case Format::Kind::YesNo:
        // Null, zero and empty text print "nein"; everything else prints "ja".
        return isEmptyValue(v) ? QStringLiteral("nein") : QStringLiteral("ja");
    case Format::Kind::Upper:
        return null ? QString() : v.toString().toUpper();
    case Format::Kind::Map: {
        // Compared exactly and case-sensitively; a null value is compared as empty text; an
        // unmatched value prints as it is.
        const QString s = null ? QString() : v.toString();
        for (const auto& [code, text] : f.map)
            if (code == s) return text;
        return s;
    }
    }
    return v.toString();
}

}  // namespace plvx::reports
