#pragma once

// The e-mail reader: a line-oriented reader of ".eml" files that knows four header fields,
// multipart/mixed with one nested multipart/alternative, three transfer encodings, plain-text
// parts and PDF files. It is deliberately not a general MIME parser: which messages give which
// result is decided by the exact rules below, and everything else in a message is skipped.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QIODevice;

namespace db {
class Query;
}

namespace mail {

// One recognised header: Name is the lower-case name followed by ": ", Value the text after
// that prefix with continuation lines joined.
struct TMimeHeaders {
    QByteArray Name;
    QByteArray Value;
};

// A parsed Content-Type value.
struct TMimeContentType {
    QByteArray ContentType;  // media type, lower case
    QByteArray Boundary;     // "--" + the boundary parameter (the delimiter-line prefix); empty when absent
    QByteArray Charset;      // upper case; empty when absent
    QByteArray FileName;     // the name parameter unquoted and decoded (UTF-8); empty when absent
};

// False (and result untouched) for a value without ";" or without any boundary, charset or
// name parameter.
bool ParseContentType(QByteArrayView value, TMimeContentType &result);

// Decodes the encoded words ("=?charset?Q?...?=" and "=?charset?B?...?=") of a header text;
// the result is UTF-8 bytes. A malformed word ends the decoding and keeps what came before it.
QByteArray DecodeWords(QByteArrayView text);

// "Name <address>" → name and address; a bare address is returned as the name.
void SplitAddress(QByteArrayView text, QByteArray &name, QByteArray &address);

// Removes one pair of enclosing double quotes.
QByteArray Unquote(QByteArrayView text);

// "0"-"9", "a"-"f", "A"-"F" → 0..15; anything else 0.
int HexValue(char c);

// Bytes in a charset (upper-case name as in TMimeContentType::Charset) as UTF-8. "UTF-8" is
// taken as it stands; other charsets go through QStringDecoder; for an unknown one, text that
// is valid UTF-8 is kept and anything else is read as ISO-8859-1. Never fails.
QByteArray charsetToUtf8(QByteArrayView bytes, const QByteArray &charset);

struct MailPdfPart {
    QString fileName;  // as the sender named it, path and all
    QByteArray data;
};

// What a message contributes to a record.
struct MailMessage {
    std::optional<QString> sender;  // display name, or the address without one; unset without From
    QString subject;                // decoded; empty without Subject
    QString bodyText;               // the last plain-text part, empty when there is none
    QList<MailPdfPart> pdfParts;    // in the order of the message
};

// Reads a message. Raises EKolvarError when the device cannot be read; malformed content never
// raises, it only contributes less.
MailMessage readMailMessage(QIODevice &device);
// The same for a file; raises EKolvarError when it cannot be opened or read.
MailMessage readMailMessageFile(const QString &path);

// The name a PDF part gets in the temporary folder: the part after the last "/" or "\".
// Empty (refused) when that is empty, "." or "..", or holds a control character.
QString safeAttachmentName(const QString &fileName);

// The attachment list as the import needs it, so it does not depend on the control.
struct AttachmentSink {
    std::function<void(const QString &path)> addFile;  // the list's AddFile (does nothing when read-only)
    std::function<int()> itemCount;                    // items now in the list
};

// Imports one dropped file into the open record (in edit or insert state). A path without the
// extension ".eml" is ignored. Every PDF part is written to a fresh private temporary folder,
// handed to addFile and deleted again, and prilohy becomes the list's item count; then sender,
// invoice mark and number (markChanged runs after the invoice mark was set, so the dialog can
// show its invoice box) and note are filled in.
// Returns false when the message could not be read or a PDF part could not be written: the
// error was shown, the record's sender, note and recognised values are unchanged, and files
// dropped after this one should not be imported.
bool ImportMessage(const QString &path, db::Query &record, const AttachmentSink &attachments,
                   const std::function<void()> &markChanged = {});

}  // namespace mail
