/*
 * Turns filter text into a tree of Node objects and tests rows against it. The Parser keeps one
 * token of look-ahead in m_tok and builds the tree by recursive descent. "or" binds loosest, then
 * "and", then "not" and parentheses, then single comparisons. Field names are resolved to indexes
 * while parsing, so an unknown field fails at parse time and evaluation only asks the value getter
 * by index. matches walks the tree, and a blank text has no tree and accepts every row.
 */
#include "db/FilterExpression.h"

#include "db/RowStore.h"
#include "util/Errors.h"

#include <QDateTime>
#include <vector>

namespace db {

// Or and And use left and right, and Not uses only left. IsNull uses the left operand and negate.
// Compare uses op and both operands; an operand with a field index of 0 or more is read from the
// row, otherwise its constant is used.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, Compare, IsNull } kind = Compare;
    enum Op { Eq, Ne, Lt, Le, Gt, Ge } op = Eq;
    std::unique_ptr<Node> left, right;
    // Operands of a comparison: a field index, or a constant.
    int leftField = -1, rightField = -1;
    QVariant leftConst, rightConst;
    bool negate = false;  // "is not null"
};

namespace {

struct Token {
    enum Type { End, Name, Text, Number, Op, LParen, RParen } type = End;
    // The content without quotes or brackets for texts and names, or the operator's characters.
    QString text;
};

class Parser {
public:
    Parser(const QString &text, const FilterExpression::FieldResolver &resolve) : m_text(text), m_resolve(resolve)
    {
        // Reading the first token here keeps the rule that m_tok always holds the next unconsumed
        // token.
        advance();
    }

    std::unique_ptr<FilterExpression::Node> parseAll()
    {
        auto node = parseOr();
        // A complete expression followed by anything else fails, e.g. "a=1 b=2".
        if (m_tok.type != Token::End)
            fail();
        return node;
    }

private:
    using Node = FilterExpression::Node;

    [[noreturn]] void fail() const
    {
        // The message quotes the whole filter text and gives no position.
        throw EDatabaseError(QStringLiteral("Chybný výraz filtra: %1").arg(m_text));
    }

    bool isKeyword(const char *word) const
    {
        // Keywords are ordinary Name tokens recognised by context, compared without case.
        return m_tok.type == Token::Name && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        const int n = int(m_text.size());
        while (m_pos < n && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_tok = Token{};
        if (m_pos >= n)
            return;
        const QChar c = m_text.at(m_pos);
        // A doubled quote inside quotes stands for one: 'O''Neil' gives O'Neil. A missing closing
        // quote fails.
        if (c == QLatin1Char('\'')) {
            QString value;
            int i = m_pos + 1;
            for (;;) {
                if (i >= n)
                    fail();
                if (m_text.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && m_text.at(i + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    break;
                }
                value += m_text.at(i++);
            }
            m_tok = {Token::Text, value};
            m_pos = i + 1;
            return;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            m_tok = {c == QLatin1Char('(') ? Token::LParen : Token::RParen, QString(c)};
            ++m_pos;
            return;
        }
        if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            QString op(c);
            if (m_pos + 1 < n) {
                const QChar d = m_text.at(m_pos + 1);
                // Two-character operators are "<=", ">=", "==", "!=" and "<>". A lone "!" fails;
                // "==" is tokenised but refused by parseComparison.
                if (d == QLatin1Char('=') || (c == QLatin1Char('<') && d == QLatin1Char('>')))
                    op += d;
            }
            if (op == QLatin1String("!"))
                fail();
            m_tok = {Token::Op, op};
            m_pos += int(op.size());
            return;
        }
        // A minus or dot starts a number only when a digit follows directly, so "-5" is a number
        // but "-.5" fails. Digits and dots are taken as they come, so "1.2.3" fails later in
        // operand.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && m_pos + 1 < n && m_text.at(m_pos + 1).isDigit())) {
            int i = m_pos + 1;
            while (i < n && (m_text.at(i).isDigit() || m_text.at(i) == QLatin1Char('.')))
                ++i;
            m_tok = {Token::Number, m_text.mid(m_pos, i - m_pos)};
            m_pos = i;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('"')) {
            // Bracketed or double-quoted names run to the first closing character with no escape,
            // so they may hold spaces.
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int j = int(m_text.indexOf(close, m_pos + 1));
                if (j < 0)
                    fail();
                m_tok = {Token::Name, m_text.mid(m_pos + 1, j - m_pos - 1)};
                m_pos = j + 1;
                return;
            }
            int i = m_pos + 1;
            while (i < n && (m_text.at(i).isLetterOrNumber() || m_text.at(i) == QLatin1Char('_')))
                ++i;
            m_tok = {Token::Name, m_text.mid(m_pos, i - m_pos)};
            m_pos = i;
            return;
        }
        fail();
    }

    std::unique_ptr<Node> parseOr()
    {
        // The loop builds a left-leaning chain, and the operands come from parseAnd. As a result
        // "a=1 or b=2 and c=3" becomes Or(a=1, And(b=2, c=3)).
        auto left = parseAnd();
        while (isKeyword("or")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::Or;
            node->left = std::move(left);
            node->right = parseAnd();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword("and")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::And;
            node->left = std::move(left);
            node->right = parseNot();
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        // "not" applies only to the next not, parenthesised group or comparison: "not a=1 and b=2"
        // is And(Not(a=1), b=2).
        if (isKeyword("not")) {
            advance();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->left = parseNot();
            return node;
        }
        if (m_tok.type == Token::LParen) {
            advance();
            auto inner = parseOr();
            if (m_tok.type != Token::RParen)
                fail();
            advance();
            return inner;
        }
        return parseComparison();
    }

    void operand(int &field, QVariant &constant)
    {
        switch (m_tok.type) {
        case Token::Text:
            // Text constants stay QString, and every number becomes a double.
            constant = m_tok.text;
            break;
        case Token::Number: {
            bool ok = false;
            const double v = m_tok.text.toDouble(&ok);
            if (!ok)
                fail();
            constant = v;
            break;
        }
        case Token::Name:
            // "null" is checked before resolving, so it always means no value and never a field of
            // that name.
            if (isKeyword("null")) {
                constant = QVariant();
                break;
            }
            field = m_resolve(m_tok.text);
            if (field < 0)
                throw EDatabaseError(QStringLiteral("Pole \"%1\" neexistuje").arg(m_tok.text));
            break;
        default:
            fail();
        }
        advance();
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        operand(node->leftField, node->leftConst);
        // Either side may be a constant, so "5<lehota" and "null is null" parse. After "is", an
        // optional "not" must be followed by "null".
        if (isKeyword("is")) {
            advance();
            node->kind = Node::IsNull;
            if (isKeyword("not")) {
                node->negate = true;
                advance();
            }
            if (!isKeyword("null"))
                fail();
            advance();
            return node;
        }
        if (m_tok.type != Token::Op)
            fail();
        const QString op = m_tok.text;
        if (op == QLatin1String("="))
            node->op = Node::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            node->op = Node::Ne;
        else if (op == QLatin1String("<"))
            node->op = Node::Lt;
        else if (op == QLatin1String("<="))
            node->op = Node::Le;
        else if (op == QLatin1String(">"))
            node->op = Node::Gt;
        else if (op == QLatin1String(">="))
            node->op = Node::Ge;
        else
            fail();
        advance();
        operand(node->rightField, node->rightConst);
        return node;
    }

    QString m_text;
    const FilterExpression::FieldResolver &m_resolve;
    int m_pos = 0;
    Token m_tok;
};

bool isNumeric(const QVariant &v)
{
    // Whole-number types, as isWholeNumber judges them, and doubles count as numbers.
    return isWholeNumber(v) || v.metaType().id() == QMetaType::Double;
}

int compareValues(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    const bool aNum = isNumeric(a) || a.metaType().id() == QMetaType::QDateTime;
    const bool bNum = isNumeric(b) || b.metaType().id() == QMetaType::QDateTime;
    if (aNum || bNum) {
        auto number = [](const QVariant &v) {
            if (v.metaType().id() == QMetaType::QDateTime)
                return double(v.toDateTime().toMSecsSinceEpoch());
            if (!v.isValid())
                return 0.0;
            return v.toDouble();
        };
        // The numeric path needs both sides numeric, a date, or without value; no value counts as
        // 0 and dates compare by milliseconds. Example: text "10" against the number 5 takes the
        // text path and comes out less, since "1" sorts before "5".
        if ((aNum || !a.isValid()) && (bNum || !b.isValid())) {
            const double x = number(a), y = number(b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    // On the text path no value becomes empty text, so a field without value equals ''.
    const QString x = a.isValid() ? a.toString() : QString();
    const QString y = b.isValid() ? b.toString() : QString();
    return x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool evaluate(const FilterExpression::Node &n, const FilterExpression::ValueGetter &value, bool ci)
{
    using Node = FilterExpression::Node;
    switch (n.kind) {
    // And and or short-circuit, so the right side's values are not read when the left already
    // decides.
    case Node::Or: return evaluate(*n.left, value, ci) || evaluate(*n.right, value, ci);
    case Node::And: return evaluate(*n.left, value, ci) && evaluate(*n.right, value, ci);
    case Node::Not: return !evaluate(*n.left, value, ci);
    case Node::IsNull: {
        const QVariant v = n.leftField >= 0 ? value(n.leftField) : n.leftConst;
        const bool isNull = !v.isValid() || v.isNull();
        return n.negate ? !isNull : isNull;
    }
    case Node::Compare: {
        const QVariant a = n.leftField >= 0 ? value(n.leftField) : n.leftConst;
        const QVariant b = n.rightField >= 0 ? value(n.rightField) : n.rightConst;
        const int c = compareValues(a, b, ci);
        switch (n.op) {
        case Node::Eq: return c == 0;
        case Node::Ne: return c != 0;
        case Node::Lt: return c < 0;
        case Node::Le: return c <= 0;
        case Node::Gt: return c > 0;
        case Node::Ge: return c >= 0;
        }
    }
    }
    // Reached only when no case above returned.
    return false;
}

}  // namespace

// Defined here because unique_ptr<Node> needs the complete Node type, which the header only
// declares, to destroy it.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

FilterExpression FilterExpression::parse(const QString &text, const FieldResolver &resolve, bool caseInsensitive)
{
    FilterExpression e;
    e.m_caseInsensitive = caseInsensitive;
    // Whitespace-only text leaves no root, so isEmpty is true; the case flag is still stored.
    if (text.trimmed().isEmpty())
        return e;
    Parser p(text, resolve);
    e.m_root = p.parseAll();
    return e;
}

bool FilterExpression::matches(const ValueGetter &value) const
{
    // Without a root every row matches.
    return !m_root || evaluate(*m_root, value, m_caseInsensitive);
}

}  // namespace db
