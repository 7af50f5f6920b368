/*
 * Recognizes invoice messages from keywords in the subject and reads an invoice number from the
 * subject or body with a small pattern matcher over UTF-8 bytes. tokenize splits each pattern into
 * literal runs and escape classes. MatchPattern walks these left to right from the first literal's
 * position, stopping each class scan at the next literal. findInvoiceNumber tries the patterns in
 * order, and applyInvoiceRecognition writes what was found into the open record.
 */
#include "detail/InvoiceRecognition.h"

#include "db/Query.h"

#include <array>
#include <vector>

namespace invoice {

namespace {

// Upper case; the third one ends with a blank so that "FA" inside a word does not count.
const std::array<QString, 4> kKeywords = {
    QStringLiteral("FAKTÚRA"),
    QStringLiteral("FAKTURA"),
    QStringLiteral("FA "),
    QStringLiteral("INVOICE"),
};

// Tried in this order; an earlier pattern found only in the body beats a later one in the subject.
const std::array<QByteArrayView, 6> kNumberPatterns = {
    QByteArrayView("Faktúra \\d"),
    QByteArrayView("faktúra \\d"),
    QByteArrayView("Faktúra č.\\s\\d"),
    QByteArrayView("faktúru číslo\\W\\d"),
    QByteArrayView("FA \\d"),
    QByteArrayView("Variabilný symbol\\W\\d"),
};

// One pattern step: either a literal run with cls 0, or a single class letter with an empty
// literal.
struct Token {
    QByteArrayView literal;  // empty for a class
    char cls = 0;            // 0 for a literal run
};

// Tests one byte against a class. b is unsigned, so \w accepts every byte from '0' up, including
// letters and all bytes of multi-byte UTF-8 characters.
bool inClass(char cls, uchar b)
{
    switch (cls) {
    case 'd': return b >= '0' && b <= '9';
    case 'w': return b >= '0';
    case 's': return b == '\t' || b == ' ';
    case 'W': return b == ' ' || b == ':';
    }
    return false;
}

// Only \d and \w must take at least one byte and set the capture; \s and \W may take none.
bool isCapturing(char cls) { return cls == 'd' || cls == 'w'; }

// Splits at backslashes: "FA \d" gives the literal "FA " and class d. Returns false on a trailing
// backslash or an unknown class letter.
bool tokenize(QByteArrayView pattern, std::vector<Token> &tokens)
{
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '\\') {
            if (i + 1 >= pattern.size())
                return false;
            const char cls = pattern[i + 1];
            if (cls != 'd' && cls != 'w' && cls != 's' && cls != 'W')
                return false;
            tokens.push_back(Token{QByteArrayView(), cls});
            i += 2;
        } else {
            // A literal runs up to the next backslash or the end, and characters such as '.' stay
            // literal, so "č." must appear exactly as written.
            qsizetype j = pattern.indexOf('\\', i);
            if (j < 0)
                j = pattern.size();
            tokens.push_back(Token{pattern.sliced(i, j - i), 0});
            i = j;
        }
    }
    return true;
}

bool isSeparator(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

bool isInvoiceSubject(const QString &subject)
{
    // Upper-casing the subject lets the upper-case keywords match any case: "faktúra" becomes
    // "FAKTÚRA".
    const QString upper = subject.toUpper();
    for (const QString &keyword : kKeywords)
        if (upper.contains(keyword))
            return true;
    return false;
}

bool MatchPattern(QByteArrayView pattern, QByteArrayView text, QByteArray *captured)
{
    std::vector<Token> tokens;
    if (!tokenize(pattern, tokens))
        return false;
    qsizetype pos = 0;
    // A pattern that starts with a class skips this search and is matched from position 0.
    if (!tokens.empty() && !tokens.front().cls) {
        // Only the first occurrence counts, and only where a word begins.
        const qsizetype at = text.indexOf(tokens.front().literal);
        if (at < 0 || (at > 0 && !isSeparator(text[at - 1])))
            return false;
        pos = at;
    }
    QByteArrayView capture;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const Token &token = tokens[t];
        if (!token.cls) {
            if (!text.sliced(pos).startsWith(token.literal))
                return false;
            pos += token.literal.size();
            continue;
        }
        qsizetype limit = text.size();
        // A class followed by a literal scans only up to that literal's next occurrence from pos,
        // and the match fails when the literal does not occur again.
        if (t + 1 < tokens.size() && !tokens[t + 1].cls) {
            limit = text.indexOf(tokens[t + 1].literal, pos);
            if (limit < 0)
                return false;
        }
        qsizetype end = pos;
        // Greedy, with no backtracking: the class takes every byte it accepts up to the limit.
        while (end < limit && inClass(token.cls, uchar(text[end])))
            ++end;
        if (isCapturing(token.cls)) {
            if (end == pos)
                return false;
            // Each capturing class replaces the capture, so the last one wins. For "Faktúra č.
            // 517/3", the first pattern fails at "č" with no digits; the third pattern skips the
            // blank and captures "517", stopping at '/'.
            capture = text.sliced(pos, end - pos);
        }
        pos = end;
    }
    // captured is written only on success, so a failed try leaves the caller's buffer untouched.
    if (captured)
        *captured = capture.toByteArray();
    return true;
}

std::optional<QString> findInvoiceNumber(const QString &subject, const QString &body)
{
    // The patterns are byte views, so both texts are encoded to UTF-8 and accented literals
    // compare against their UTF-8 bytes.
    const QByteArray s = subject.toUtf8();
    const QByteArray b = body.toUtf8();
    QByteArray number;
    for (QByteArrayView pattern : kNumberPatterns)
        if (MatchPattern(pattern, s, &number) || MatchPattern(pattern, b, &number))
            return QString::fromUtf8(number);
    return std::nullopt;
}

InvoiceFindings recognizeInvoice(const QString &subject, const QString &body)
{
    return InvoiceFindings{isInvoiceSubject(subject), findInvoiceNumber(subject, body)};
}

void applyInvoiceRecognition(db::Query &record, const QString &subject, const QString &body,
                             const std::function<void()> &markChanged)
{
    const InvoiceFindings found = recognizeInvoice(subject, body);
    // The mark is written even when it already holds InvoiceZnacka. When no number is found,
    // c_vystav keeps its value.
    if (found.invoice) {
        record.FieldByName(QStringLiteral("znacka")).setAsString(InvoiceZnacka);
        if (markChanged)
            markChanged();
    }
    if (found.number)
        record.FieldByName(QStringLiteral("c_vystav")).setAsString(*found.number);
}

}  // namespace invoice
