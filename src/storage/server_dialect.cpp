/*
 * Rewrites one SQLite statement for the server by splitting it into tokens, editing tokens in
 * place, and joining their texts back. The passes in toServer run in a fixed order: the INSERT
 * target and the rowid check read the raw tokens, then per-word rewrites run (printf through
 * rewritePrintf), then unnamed subqueries in FROM and JOIN get aliases, CREATE TABLE gets the
 * identity column, and placeholders are numbered last. A rewrite replaces token texts and never
 * erases tokens. A swallowed span is blanked instead, so the indices found by closing and
 * nextSolid stay valid across passes.
 */
#include "storage/server_dialect.h"

#include <QRegularExpression>
#include <vector>

namespace plvx::storage::dialect {

namespace {

// The kind decides which pass touches a token. Name is a double-quoted identifier, String a
// single-quoted literal, and Space a run of blanks or a line comment.
enum class Kind { Word, Number, String, Name, Param, Space, Punct };

struct Token {
    Kind kind;
    QString text;
};

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The token texts joined give back the statement, except that each blank run or "--" comment
// becomes one space and "==" becomes "=".
std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote is an escaped quote inside the literal, so 'it''s' stays one
                    // String token. An unclosed quote runs to the end of the text.
                    if (j + 1 < n && sql.at(j + 1) == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            // The length j + 1 - i includes the closing quote. When the quote is unclosed, j
            // equals n and mid clips at the end.
            out.push_back({c == u'\'' ? Kind::String : Kind::Name, sql.mid(i, j + 1 - i)});
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            // The comment ends before its line break, which the blank branch then takes. A comment
            // at the very end without a break ends at n.
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0) j = n;
            out.push_back({Kind::Space, QStringLiteral(" ")});
            i = j;
        } else if (c.isSpace()) {
            qsizetype j = i;
            while (j < n && sql.at(j).isSpace()) ++j;
            out.push_back({Kind::Space, QStringLiteral(" ")});
            i = j;
        } else if (c == u'?') {
            // "?" takes the next number, "?3" names its own.
            qsizetype j = i + 1;
            while (j < n && sql.at(j).isDigit()) ++j;
            // "?12" keeps its digits and a bare "?" stays "?". The numbering pass at the end turns
            // both into "$" forms.
            out.push_back({Kind::Param, sql.mid(i, j - i)});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (sql.at(j).isDigit() || sql.at(j) == u'.')) ++j;
            out.push_back({Kind::Number, sql.mid(i, j - i)});
            i = j;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(sql.at(j))) ++j;
            out.push_back({Kind::Word, sql.mid(i, j - i)});
            i = j;
        } else {
            // Two-character operators stay together so nothing is spliced between them.
            if (i + 1 < n) {
                const QString two = sql.mid(i, 2);
                if (two == QLatin1String("||") || two == QLatin1String("<=") || two == QLatin1String(">=") ||
                    two == QLatin1String("<>") || two == QLatin1String("!=") || two == QLatin1String("==")) {
                    // SQLite's "==" goes out as "=", the server's equality.
                    out.push_back({Kind::Punct, two == QLatin1String("==") ? QStringLiteral("=") : two});
                    i += 2;
                    continue;
                }
            }
            out.push_back({Kind::Punct, QString(c)});
            ++i;
        }
    }
    return out;
}

bool isWord(const Token& t, const char* w) { return t.kind == Kind::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
// This matches only single-character tokens, so a "<=" token never counts as "<".
bool isPunct(const Token& t, char c) { return t.kind == Kind::Punct && t.text.size() == 1 && t.text.at(0) == QLatin1Char(c); }

// The index of the next token that is not blank, or size().
size_t nextSolid(const std::vector<Token>& t, size_t i) {
    while (i < t.size() && t[i].kind == Kind::Space) ++i;
    return i;
}

// For "(" at open: the matching ")" and the top-level commas in between.
size_t closing(const std::vector<Token>& t, size_t open, std::vector<size_t>* commas) {
    // Depth counts from the "(" at open itself, so commas at depth 1 belong to that call. For
    // example, "f(a, g(b, c))" yields one comma. An unbalanced "(" returns size().
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (isPunct(t[i], '(')) ++depth;
        else if (isPunct(t[i], ')')) {
            if (--depth == 0) return i;
        } else if (depth == 1 && commas && isPunct(t[i], ',')) commas->push_back(i);
    }
    return t.size();
}

QString join(const std::vector<Token>& t, size_t from, size_t to) {
    QString s;
    for (size_t i = from; i < to && i < t.size(); ++i) s += t[i].text;
    return s;
}

// printf('%010d', x) and printf('%.4f', x), the two forms the program uses.
bool rewritePrintf(std::vector<Token>& t, size_t fn, size_t open) {
    std::vector<size_t> commas;
    const size_t close = closing(t, open, &commas);
    // Only exactly two arguments (one top-level comma) are handled. Any other shape returns false
    // and leaves the call as written.
    if (close >= t.size() || commas.size() != 1) return false;
    const size_t fmt = nextSolid(t, open + 1);
    if (t[fmt].kind != Kind::String) return false;
    // Strips the surrounding quotes of the literal.
    const QString format = t[fmt].text.mid(1, t[fmt].text.size() - 2);
    // The second argument is rebuilt from its tokens, so any earlier rewrite inside it is kept.
    const QString arg = join(t, commas[0] + 1, close).trimmed();
    QString out;
    static const QRegularExpression padded(QStringLiteral("^%0(\\d+)d(.*)$"));
    static const QRegularExpression fixed(QStringLiteral("^%\\.(\\d+)f(.*)$"));
    if (auto m = padded.match(format); m.hasMatch()) {
        // For example, printf('%010d', n) becomes (lpad(CAST((n) AS BIGINT)::text, 10, '0') ||
        // ''). The second capture carries any text after the conversion into the appended literal.
        out = QStringLiteral("(lpad(CAST((%1) AS BIGINT)::text, %2, '0') || '%3')").arg(arg, m.captured(1), m.captured(2));
    } else if (auto f = fixed.match(format); f.hasMatch()) {
        // For example, '%.4f' gives round(CAST((x) AS NUMERIC), 4)::text.
        out = QStringLiteral("(round(CAST((%1) AS NUMERIC), %2)::text || '%3')").arg(arg, f.captured(1), f.captured(2));
    } else {
        return false;
    }
    t[fn] = {Kind::Word, out};
    // The whole call now lives in the function's token. The following tokens up to ")" are blanked
    // rather than erased, so the caller's loop index stays valid.
    for (size_t i = fn + 1; i <= close; ++i) t[i] = {Kind::Space, QString()};
    return true;
}

// Looks back past blanks and is true only when the nearest solid token is AS, as in CAST(x AS
// REAL).
bool previousIsAs(const std::vector<Token>& t, size_t i) {
    while (i > 0) {
        --i;
        if (t[i].kind != Kind::Space) return isWord(t[i], "AS");
    }
    return false;
}

}  // namespace

ServerStatement toServer(const QString& sql) {
    std::vector<Token> t = tokenize(sql);
    ServerStatement out;

    const size_t first = nextSolid(t, 0);
    if (first < t.size() && isWord(t[first], "INSERT")) {
        out.insert = true;
        for (size_t i = first + 1; i < t.size(); ++i) {
            if (isWord(t[i], "INTO")) {
                const size_t name = nextSolid(t, i + 1);
                // The quote characters are removed from the name, e.g. "Konten" is stored as
                // Konten.
                if (name < t.size()) out.insertTable = t[name].text.remove(u'"');
                break;
            }
        }
    }
    // Whether rowid stands among the result columns (before the first FROM at the top level).
    {
        // Depth keeps a FROM inside a parenthesised subquery in the select list from ending the
        // search.
        int depth = 0;
        for (size_t i = first; i < t.size(); ++i) {
            if (isPunct(t[i], '(')) ++depth;
            else if (isPunct(t[i], ')')) --depth;
            else if (depth == 0 && isWord(t[i], "FROM")) break;
            else if (isWord(t[i], "rowid")) { out.showsRowid = true; break; }
        }
    }

    for (size_t i = 0; i < t.size(); ++i) {
        Token& k = t[i];
        if (k.kind == Kind::Name) {
            // The server folds unquoted names to lower case; quoted ones are folded alike so both meet.
            QString folded;
            // Only ASCII A to Z are lowered, e.g. "KontoNr" becomes "kontonr". Letters beyond
            // ASCII keep their case.
            for (QChar c : k.text) folded += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
            k.text = folded;
            continue;
        }
        if (k.kind != Kind::Word) continue;
        const size_t after = nextSolid(t, i + 1);
        // A call is a word followed, past blanks, by "(".
        const bool call = after < t.size() && isPunct(t[after], '(');
        if (isWord(k, "IMMEDIATE") || isWord(k, "DEFERRED") || isWord(k, "EXCLUSIVE")) {
            // Emptying the word turns "BEGIN IMMEDIATE" into "BEGIN ".
            k.text.clear();
        } else if (isWord(k, "IFNULL") && call) {
            k.text = QStringLiteral("COALESCE");
        } else if (isWord(k, "LIKE")) {
            k.text = QStringLiteral("ILIKE");
        } else if (isWord(k, "GLOB")) {
            // The literal pattern right after GLOB has its wildcards "*" and "?" turned into "%"
            // and "_". A pattern given as a placeholder is not converted.
            k.text = QStringLiteral("SIMILAR TO");
            const size_t pat = nextSolid(t, i + 1);
            if (pat < t.size() && t[pat].kind == Kind::String)
                t[pat].text.replace(u'*', u'%').replace(u'?', u'_');
        } else if (isWord(k, "rowid")) {
            k.text = QString::fromLatin1(kRowidColumn);
        } else if (isWord(k, "COLLATE")) {
            const size_t name = nextSolid(t, i + 1);
            if (name < t.size() && isWord(t[name], "DE")) t[name].text = QStringLiteral("plvx_de");
        } else if (isWord(k, "REAL") && previousIsAs(t, i)) {
            k.text = QStringLiteral("DOUBLE PRECISION");
        } else if (call && isWord(k, "TOTAL")) {
            const size_t close = closing(t, after, nullptr);
            k.text = QStringLiteral("COALESCE(SUM");
            // The opening word and its matching ")" are rewritten apart. For example, TOTAL(a)
            // becomes COALESCE(SUM(a), 0).
            if (close < t.size()) t[close].text = QStringLiteral("), 0)");
        } else if (call && (isWord(k, "MAX") || isWord(k, "MIN"))) {
            std::vector<size_t> commas;
            closing(t, after, &commas);
            // At least one top-level comma marks the scalar form, so MAX(a, b) becomes GREATEST(a,
            // b). MAX(a) stays the aggregate.
            if (!commas.empty()) k.text = isWord(k, "MAX") ? QStringLiteral("GREATEST") : QStringLiteral("LEAST");
        } else if (call && isWord(k, "printf")) {
            // A printf in any other form is left unchanged.
            rewritePrintf(t, i, after);
        }
    }

    // The server wants a name for every subquery in FROM; SQLite does without.
    int subqueries = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!isPunct(t[i], '(') || i == 0) continue;
        size_t before = i;
        while (before > 0 && t[before - 1].kind == Kind::Space) --before;
        // The "(" must follow FROM or JOIN, past blanks.
        if (before == 0 || !(isWord(t[before - 1], "FROM") || isWord(t[before - 1], "JOIN"))) continue;
        const size_t inner = nextSolid(t, i + 1);
        // It must also open a SELECT or WITH to count as a subquery.
        if (inner >= t.size() || !(isWord(t[inner], "SELECT") || isWord(t[inner], "WITH"))) continue;
        const size_t close = closing(t, i, nullptr);
        if (close >= t.size()) continue;
        const size_t after = nextSolid(t, close + 1);
        static const QStringList clauses{"WHERE", "ORDER", "GROUP", "LIMIT", "JOIN", "LEFT", "INNER", "CROSS", "ON",
                                         "UNION", "EXCEPT", "INTERSECT", "HAVING", "OFFSET"};
        // A Word that is not a clause keyword, or a quoted name, after ")" counts as an alias; AS
        // itself counts too. For example, "FROM (SELECT 1) WHERE" has none, so ")" becomes ") AS
        // plvx_sub1".
        const bool named = after < t.size() &&
                           ((t[after].kind == Kind::Word && !clauses.contains(t[after].text.toUpper())) || t[after].kind == Kind::Name);
        if (!named) t[close].text = QStringLiteral(") AS plvx_sub%1").arg(++subqueries);
    }

    // A table made by plain SQL numbers its rows as every table of the catalogue does.
    if (first < t.size() && isWord(t[first], "CREATE") && !sql.contains(QLatin1String(kRowidColumn))) {
        // Runs only when the statement does not name the rowid column yet. The last ")" of the
        // statement gets the column, e.g. CREATE TABLE t (a INT) ends ", plvx_rowid BIGINT
        // GENERATED BY DEFAULT AS IDENTITY)".
        const size_t kind = nextSolid(t, first + 1);
        if (kind < t.size() && isWord(t[kind], "TABLE")) {
            for (size_t i = t.size(); i-- > kind;) {
                if (isPunct(t[i], ')')) {
                    t[i].text = QStringLiteral(", %1 BIGINT GENERATED BY DEFAULT AS IDENTITY)").arg(QLatin1String(kRowidColumn));
                    break;
                }
            }
        }
    }

    // A bare "?" takes one more than the highest number so far, and "?N" keeps N. For example, "?
    // ?5 ?" becomes $1 $5 $6.
    int n = 0, highest = 0;
    for (Token& k : t) {
        if (k.kind != Kind::Param) continue;
        const int number = k.text.size() > 1 ? k.text.mid(1).toInt() : ++n;
        n = std::max(n, number);
        highest = std::max(highest, number);
        k.text = u'$' + QString::number(number);
    }
    // This is the highest number, not the count of placeholders: "?1 ?1" gives 1.
    out.parameters = highest;
    out.sql = join(t, 0, t.size());
    return out;
}

}  // namespace plvx::storage::dialect
