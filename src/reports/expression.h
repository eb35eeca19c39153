#pragma once
// The small language of report texts. A text element holds a template: literal text with
// placeholders "{Name}", "{Betrag|money}", "{RvTC_Kolonie[KolonieNr=Kolonie].Text}" and optional
// segments "[, {Vorname}]" that vanish when every placeholder in them is empty. Layout files are
// edited by hand, so a mistake is reported with the text it stands in.
//
//   expr   := term (("+" | "-") term)*
//   term   := number | 'text' | name "(" [expr ("," expr)*] ")" | ref
//   ref    := P_name                         a text parameter
//           | Field                          a field of the band's own connection
//           | Conn.Field                     the current row of Conn (its first row when Conn is not iterated)
//           | Conn[Key=expr].Field           the rows of Conn whose Key equals expr (first for one value,
//                                            all of them for join())
//   functions: page() pages() today() rowno() count() count(expr) sum(expr) join(expr, 'sep')
//              currency() any(expr, …) rowpage() rowpages()
//   rowpage() and rowpages() number the pages of one row of a block that starts a new page per
//   row (one letter among many); elsewhere they count the whole report.
//   sum() and count() belong in footers and add up the rows of their block, or of the nested
//   block whose connection their argument names; count(expr) counts the rows where expr is not
//   empty.
//   formats:   money  amount  money:nz  amount:nz  date  num:N  int  int:nz  yesno  upper  map:w=Frau;m=Herr
//              (":nz": nothing for zero)

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace plvx::reports {

// A fault in a layout file; the message is German and names what is wrong.
class LayoutError : public std::runtime_error {
public:
    explicit LayoutError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

struct Expr {
    enum class Kind { Literal, Parameter, Field, Lookup, Binary, Call };
    Kind kind = Kind::Literal;
    QVariant literal;     // Literal
    QString name;         // Parameter: its name; Call: function name in lower case
    QString connection;   // Field (empty: the band's own connection), Lookup
    QString field;        // Field, Lookup
    QString keyField;     // Lookup: the field of `connection` compared with `key`
    ExprPtr key;          // Lookup
    QChar op;             // Binary: '+' or '-'
    ExprPtr left, right;  // Binary
    std::vector<ExprPtr> args;  // Call
};

struct Format {
    enum class Kind { None, Money, Amount, Date, Number, Integer, YesNo, Upper, Map };
    Kind kind = Kind::None;
    int decimals = 2;          // Number
    bool blankZero = false;    // Money, Amount, Integer: zero prints nothing
    QList<QPair<QString, QString>> map;  // Map: code -> text; unknown codes print as they are
};

struct TemplatePart {
    enum class Kind { Literal, Placeholder, Optional };
    Kind kind = Kind::Literal;
    QString literal;
    ExprPtr expr;
    Format format;
    std::vector<TemplatePart> parts;  // Optional
};

struct Template {
    QString source;
    std::vector<TemplatePart> parts;
    bool isEmpty() const { return parts.empty(); }
};

Template parseTemplate(const QString& text);
ExprPtr parseExpression(const QString& text);

// Calls `visit` for every node of the expression tree, the root first.
void forEachNode(const ExprPtr& expr, const std::function<void(const Expr&)>& visit);
// Calls `visit` for every placeholder expression of a template (roots only).
void forEachExpression(const Template& t, const std::function<void(const ExprPtr&)>& visit);

// Empty means: null, an empty text, or the number zero. Optional segments and conditions use it.
bool isEmptyValue(const QVariant& v);
// a + b or a - b: whole numbers stay whole (money in ten-thousandths stays exact), a text on
// either side of "+" joins the texts.
QVariant combine(const QVariant& a, QChar op, const QVariant& b);
// The value as the format shows it; `currency` is the unit of money ("€" or "DM").
QString formatValue(const QVariant& v, const Format& format, const QString& currency);

}  // namespace plvx::reports
