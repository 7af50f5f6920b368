#pragma once

// Tells from an imported message's subject whether it is an invoice and reads the sender's
// invoice number from the subject or the message text.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Query;
}

namespace invoice {

// The mark an invoice gets; fixed, whatever invoice mark is configured.
inline const QString InvoiceZnacka = QStringLiteral("EF");

// True when the upper-cased subject (full Unicode case mapping) contains one of the keywords.
bool isInvoiceSubject(const QString &subject);

// The small matcher of the number patterns, byte by byte on UTF-8: literal text, and the
// classes \d (digits) and \w (bytes from "0" up) that take one or more and capture, \s (tab,
// blank) and \W (blank, ":") that take zero or more. The first literal run is looked for once
// only and must stand at the start of the text or after a tab, LF, CR or blank.
bool MatchPattern(QByteArrayView pattern, QByteArrayView text, QByteArray *captured = nullptr);

// The number patterns in order, each tried on the subject and then on the body.
std::optional<QString> findInvoiceNumber(const QString &subject, const QString &body);

struct InvoiceFindings {
    bool invoice = false;           // the record gets InvoiceZnacka
    std::optional<QString> number;  // the record's c_vystav; unset: keep it
};

InvoiceFindings recognizeInvoice(const QString &subject, const QString &body);

// Writes the findings into the open record: znacka (then markChanged runs the mark combo's
// change handling, which shows the invoice box) and c_vystav.
void applyInvoiceRecognition(db::Query &record, const QString &subject, const QString &body,
                             const std::function<void()> &markChanged = {});

}  // namespace invoice
