#include "detail/MailImport.h"

#include "db/Query.h"
#include "detail/InvoiceRecognition.h"
#include "util/Base64.h"
#include "util/Errors.h"
#include "util/FilePaths.h"
#include "widgets/DialogService.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <array>
#include <cstring>
#include <vector>

namespace mail {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

QByteArray asciiLower(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = asciiLower(text[i]);
    return out;
}

QByteArray asciiUpper(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = asciiUpper(text[i]);
    return out;
}

// A missing character counts as 0.
char charAt(QByteArrayView text, qsizetype i) { return i < text.size() ? text[i] : '\0'; }

// Lines ending with LF or CR LF, read in blocks. A line is a view into the block, valid until
// the next call, so the bulk of a message is never copied line by line.
class LineReader {
public:
    explicit LineReader(QIODevice &device) : m_device(device) {}

    // False at the end of the input.
    bool next(QByteArrayView &line)
    {
        for (;;) {
            const qsizetype lf = m_buffer.indexOf('\n', m_scan);
            if (lf >= 0) {
                line = take(lf);
                m_pos = m_scan = lf + 1;
                return true;
            }
            if (m_atEnd) {
                if (m_pos >= m_buffer.size())
                    return false;
                line = take(m_buffer.size());
                m_pos = m_scan = m_buffer.size();
                return true;
            }
            fill();
        }
    }

private:
    QByteArrayView take(qsizetype end) const
    {
        qsizetype len = end - m_pos;
        if (len > 0 && m_buffer[end - 1] == '\r')
            --len;
        return QByteArrayView(m_buffer.constData() + m_pos, len);
    }

    void fill()
    {
        // Keep the unfinished line, read the next block behind it.
        const qsizetype kept = m_buffer.size() - m_pos;
        if (m_pos > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, std::size_t(kept));
        m_pos = 0;
        m_scan = kept;  // everything before has been searched
        m_buffer.resize(kept + kChunk);
        const qint64 got = m_device.read(m_buffer.data() + kept, kChunk);
        if (got < 0)
            throw EKolvarError(QStringLiteral("Chyba pri čítaní súboru: %1").arg(m_device.errorString()));
        m_buffer.resize(kept + got);
        if (got == 0)
            m_atEnd = true;
    }

    static constexpr qsizetype kChunk = 64 * 1024;
    QIODevice &m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;   // start of the next line
    qsizetype m_scan = 0;  // where the search for LF goes on
    bool m_atEnd = false;
};

enum HeaderIndex { HFrom, HSubject, HContentType, HTransferEncoding };

enum class Encoding { QuotedPrintable, Base64, EightBit, NotRead };

class MessageReader {
public:
    explicit MessageReader(QIODevice &device) : m_lines(device)
    {
        m_headers[HFrom].Name = "from: ";
        m_headers[HSubject].Name = "subject: ";
        m_headers[HContentType].Name = "content-type: ";
        m_headers[HTransferEncoding].Name = "content-transfer-encoding: ";
    }

    MailMessage read()
    {
        advance();
        readHeaderBlock(true);
        m_stack.resize(3);
        if (ParseContentType(m_headers[HContentType].Value, m_stack[0])
            && (m_stack[0].ContentType == "multipart/mixed" || m_stack[0].ContentType == "application/pdf"))
            readParts();

        MailMessage message;
        const QByteArray &from = m_headers[HFrom].Value;
        if (!from.isEmpty()) {
            QByteArray name, address;
            SplitAddress(DecodeWords(from), name, address);
            message.sender = QString::fromUtf8(name.isEmpty() ? address : name);
        }
        message.subject = QString::fromUtf8(DecodeWords(m_headers[HSubject].Value));
        message.bodyText = QString::fromUtf8(m_body);
        message.pdfParts = std::move(m_pdfs);
        return message;
    }

private:
    // The next line becomes the current one; a copy, as it outlives the next read.
    bool advance()
    {
        QByteArrayView line;
        m_haveLine = m_lines.next(line);
        setLine(line);
        return m_haveLine;
    }

    void setLine(QByteArrayView line)
    {
        m_line.resize(line.size());  // reuses the buffer
        if (!line.isEmpty())
            std::memcpy(m_line.data(), line.data(), std::size_t(line.size()));
    }

    // Skips lines from the current one on until one begins with prefix.
    void skipTo(const QByteArray &prefix)
    {
        if (!m_haveLine || m_line.startsWith(prefix))
            return;
        QByteArrayView line;
        while ((m_haveLine = m_lines.next(line)))
            if (line.startsWith(prefix))
                break;
        setLine(m_haveLine ? line : QByteArrayView());
    }

    // The current line is the block's first line. A part header's first line is always taken
    // as a header line; the message header may be empty.
    void readHeaderBlock(bool messageHeader)
    {
        if (!m_haveLine || (messageHeader && m_line.isEmpty()))
            return;
        QByteArrayView next;
        for (;;) {
            bool haveNext = m_lines.next(next);
            while (haveNext && !next.isEmpty() && (next[0] == '\t' || next[0] == ' ')) {
                m_line.append(next.sliced(1));
                haveNext = m_lines.next(next);
            }
            matchHeader(m_line);
            m_haveLine = haveNext;
            setLine(haveNext ? next : QByteArrayView());
            if (!m_haveLine || m_line.isEmpty())
                return;
        }
    }

    // Only "name: value" with exactly one blank after the colon is recognised.
    void matchHeader(const QByteArray &line)
    {
        for (TMimeHeaders &header : m_headers) {
            const qsizetype n = header.Name.size();
            if (line.size() < n)
                continue;
            bool same = true;
            for (qsizetype i = 0; i < n && same; ++i)
                same = asciiLower(line[i]) == header.Name[i];
            if (same) {
                header.Value = line.sliced(n);
                return;
            }
        }
    }

    bool isClosing(const QByteArray &boundary) const
    {
        return m_line.size() == boundary.size() + 2 && m_line.startsWith(boundary) && m_line.endsWith("--");
    }

    void readParts()
    {
        int level = 0;
        for (;;) {
            // A message without a boundary is one part: its whole body.
            const bool single = level == 0 && m_stack[0].Boundary.isEmpty();
            if (!single) {
                const QByteArray boundary = m_stack[std::size_t(level)].Boundary;
                skipTo(boundary);
                if (!m_haveLine)
                    return;
                if (isClosing(boundary)) {
                    if (--level < 0)
                        return;
                    continue;
                }
                m_headers[HContentType].Value.clear();
                m_headers[HTransferEncoding].Value.clear();
                advance();
                readHeaderBlock(false);
            }

            // Entry level + 1 describes the part; a deeper alternative grows the stack.
            if (m_stack.size() < std::size_t(level) + 2)
                m_stack.resize(std::size_t(level) + 2);
            bool checkClosing = true;
            TMimeContentType &type = m_stack[std::size_t(level) + 1];
            if (!m_headers[HContentType].Value.isEmpty() && ParseContentType(m_headers[HContentType].Value, type)) {
                if (type.ContentType == "multipart/alternative" && !type.Boundary.isEmpty()) {
                    ++level;
                    checkClosing = false;
                } else if (type.ContentType == "multipart/related" && !type.Boundary.isEmpty()) {
                    checkClosing = false;  // the search goes on with this level's delimiter
                } else {
                    QByteArray data;
                    if (decodeBody(m_stack[std::size_t(level)].Boundary, data))
                        handlePart(type, std::move(data));
                    else
                        checkClosing = false;  // not read: the search starts at its first body line
                }
            }
            if (checkClosing && m_haveLine && isClosing(m_stack[std::size_t(level)].Boundary))
                --level;
            // Without a boundary nothing would move the reading on: the one part has been read.
            if (single || !m_haveLine || level < 0)
                return;
        }
    }

    Encoding transferEncoding() const
    {
        const QByteArray e = asciiLower(m_headers[HTransferEncoding].Value);
        if (e == "quoted-printable")
            return Encoding::QuotedPrintable;
        if (e == "base64")
            return Encoding::Base64;
        if (e == "8bit")
            return Encoding::EightBit;
        return Encoding::NotRead;
    }

    // The lines after the header's empty line up to the next line that begins with boundary
    // (to the end of the input when boundary is empty). False when the encoding is not read.
    bool decodeBody(const QByteArray &boundary, QByteArray &out)
    {
        const Encoding encoding = transferEncoding();
        if (encoding == Encoding::NotRead)
            return false;
        util::Base64Decoder base64;  // the lines joined without separators
        QByteArrayView line;
        for (;;) {
            m_haveLine = m_lines.next(line);
            if (!m_haveLine || (!boundary.isEmpty() && line.startsWith(boundary)))
                break;
            switch (encoding) {
            case Encoding::QuotedPrintable:
                appendQuotedPrintable(out, line);
                break;
            case Encoding::Base64:
                base64.feed(line);
                break;
            case Encoding::EightBit:
                out.append(line);
                out.append("\r\n");
                break;
            case Encoding::NotRead:
                break;
            }
        }
        setLine(m_haveLine ? line : QByteArrayView());
        if (encoding == Encoding::Base64)
            out = base64.finish();
        return true;
    }

    // A line ending with "=" joins the next one; any other line gets CR LF, which an escape at
    // its very end takes as its two characters.
    static void appendQuotedPrintable(QByteArray &out, QByteArrayView line)
    {
        const bool soft = line.endsWith('=');
        if (soft)
            line.chop(1);
        const qsizetype n = line.size();
        const qsizetype total = soft ? n : n + 2;
        const auto at = [&](qsizetype i) { return i < n ? line[i] : i < total ? "\r\n"[i - n] : '\0'; };
        qsizetype i = 0;
        while (i < total) {
            if (i < n && line[i] != '=') {
                const qsizetype eq = line.indexOf('=', i);
                const qsizetype end = eq < 0 ? n : eq;
                out.append(line.sliced(i, end - i));
                i = end;
            } else if (at(i) == '=') {
                out.append(char(HexValue(at(i + 1)) * 16 + HexValue(at(i + 2))));
                i += 3;
            } else {
                out.append(at(i));
                ++i;
            }
        }
    }

    void handlePart(const TMimeContentType &type, QByteArray &&data)
    {
        if (type.ContentType == "text/plain") {
            m_body = type.Charset == "UTF-8" ? std::move(data) : charsetToUtf8(data, type.Charset);
        } else if (type.ContentType == "application/pdf" || type.ContentType == "application/octet-stream") {
            const QByteArrayView name = type.FileName;
            if (name.size() >= 4 && asciiLower(name.last(4)) == ".pdf")
                m_pdfs.append(MailPdfPart{QString::fromUtf8(type.FileName), std::move(data)});
        }
    }

    LineReader m_lines;
    QByteArray m_line;  // the current line
    bool m_haveLine = false;
    std::array<TMimeHeaders, 4> m_headers;
    std::vector<TMimeContentType> m_stack;
    QByteArray m_body;
    QList<MailPdfPart> m_pdfs;
};

bool hasEmlExtension(const QString &path)
{
    return util::fileNamePart(path).endsWith(QLatin1String(".eml"));
}

// Written without following anything that might already be there: the folder is new and
// private to this import, and the file is created only if it does not exist.
QString writeTemporaryPdf(const QTemporaryDir &folder, const MailPdfPart &part)
{
    const QString name = safeAttachmentName(part.fileName);
    if (name.isEmpty())
        throw EKolvarError(QStringLiteral("Príloha \"%1\" má neprípustný názov súboru.").arg(part.fileName));
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw EKolvarError(QStringLiteral("Nemožno vytvoriť súbor \"%1\": %2").arg(path, file.errorString()));
    if (file.write(part.data) != part.data.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(path);
        throw EKolvarError(QStringLiteral("Chyba pri zápise súboru \"%1\": %2").arg(path, error));
    }
    file.close();
    return path;
}

}  // namespace

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

QByteArray Unquote(QByteArrayView text)
{
    if (!text.isEmpty() && text.front() == '"' && text.back() == '"')
        return text.size() < 2 ? QByteArray() : text.sliced(1, text.size() - 2).toByteArray();
    return text.toByteArray();
}

void SplitAddress(QByteArrayView text, QByteArray &name, QByteArray &address)
{
    if (text.endsWith('>')) {
        const qsizetype open = text.first(text.size() - 1).lastIndexOf('<');
        if (open >= 0) {
            address = text.sliced(open + 1, text.size() - open - 2).toByteArray();
            // Less the blank that separates the name from the address.
            name = open > 0 ? text.first(open - 1).toByteArray() : QByteArray();
        } else {
            name.clear();
            address = text.first(text.size() - 1).toByteArray();
        }
    } else {
        name = text.toByteArray();
        address.clear();
    }
    name = Unquote(name);
}

QByteArray charsetToUtf8(QByteArrayView bytes, const QByteArray &charset)
{
    if (charset == "UTF-8")
        return bytes.toByteArray();
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return QString(decoder.decode(bytes)).toUtf8();
    }
    // An unknown charset: keep text that is valid UTF-8, read anything else byte for byte.
    if (bytes.isValidUtf8())
        return bytes.toByteArray();
    return QString::fromLatin1(bytes).toUtf8();
}

bool ParseContentType(QByteArrayView value, TMimeContentType &result)
{
    const qsizetype semicolon = value.indexOf(';');
    if (semicolon < 0)
        return false;
    TMimeContentType parsed;
    parsed.ContentType = asciiLower(value.first(semicolon));
    QByteArrayView rest = value.sliced(semicolon + 1);
    bool found = false;
    while (!rest.isEmpty()) {
        qsizetype start = 0;
        while (start < rest.size() && rest[start] == ' ')
            ++start;
        rest = rest.sliced(start);
        qsizetype end = rest.indexOf(';');
        if (end < 0)
            end = rest.size();
        // The boundary takes all the rest, later parameters included.
        if (rest.startsWith("boundary=")) {
            parsed.Boundary = "--" + Unquote(rest.sliced(9));
            found = true;
            break;
        }
        if (rest.startsWith("charset=")) {
            parsed.Charset = asciiUpper(Unquote(rest.sliced(8, end - 8)));
            found = true;
        } else if (rest.startsWith("name=")) {
            parsed.FileName = DecodeWords(Unquote(rest.sliced(5, end - 5)));
            found = true;
        }
        rest = rest.sliced(std::min(end + 1, rest.size()));
    }
    if (!found)
        return false;
    result = std::move(parsed);
    return true;
}

QByteArray DecodeWords(QByteArrayView s)
{
    QByteArray result;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        if (!(s[i] == '=' && i + 1 < n && s[i + 1] == '?')) {
            const qsizetype next = s.indexOf("=?", i + 1);
            const qsizetype end = next < 0 ? n : next;
            result.append(s.sliced(i, end - i));
            i = end;
            continue;
        }
        i += 2;
        const qsizetype charsetEnd = s.indexOf('?', i);
        if (charsetEnd < 0)
            return result;
        const QByteArray charset = asciiUpper(s.sliced(i, charsetEnd - i));
        i = charsetEnd + 1;
        const qsizetype encodingEnd = s.indexOf('?', i);
        if (encodingEnd < 0)
            return result;
        const QByteArray encoding = asciiUpper(s.sliced(i, encodingEnd - i));
        i = encodingEnd + 1;

        QByteArray word;
        if (encoding == "Q") {
            // Up to the last but one character; an unterminated word takes all the rest.
            bool ended = false;
            qsizetype j = i;
            while (j < n - 1) {
                const char c = s[j];
                if (c == '_') {
                    word.append(' ');
                    ++j;
                } else if (c == '=') {
                    word.append(char(HexValue(charAt(s, j + 1)) * 16 + HexValue(charAt(s, j + 2))));
                    j += 3;
                } else if (c == '?' && s[j + 1] == '=') {
                    j += 2;
                    ended = true;
                    break;
                } else {
                    word.append(c);
                    ++j;
                }
            }
            i = ended ? j : n;
        } else if (encoding == "B") {
            const qsizetype end = s.indexOf("?=", i);
            if (end < 0)
                return result;
            word = util::Base64Decode(s.sliced(i, end - i));
            i = end + 2;
        }
        // Any other encoding gives nothing; its text is then copied as it stands.
        result.append(charsetToUtf8(word, charset));
    }
    return result;
}

MailMessage readMailMessage(QIODevice &device)
{
    return MessageReader(device).read();
}

MailMessage readMailMessageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EKolvarError(QStringLiteral("Nemožno otvoriť súbor \"%1\": %2").arg(path, file.errorString()));
    return readMailMessage(file);
}

QString safeAttachmentName(const QString &fileName)
{
    const QString name = util::fileNamePart(fileName);
    if (name.isEmpty())
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QString();
    return name;
}

bool ImportMessage(const QString &path, db::Query &record, const AttachmentSink &attachments,
                   const std::function<void()> &markChanged)
{
    if (!hasEmlExtension(path))
        return true;
    try {
        // Everything is read before anything is written, so an unreadable message changes nothing.
        MailMessage message = readMailMessageFile(path);
        if (!message.pdfParts.isEmpty()) {
            const auto folder = util::makePrivateTemporaryFolder(QStringLiteral("posta"));
            for (MailPdfPart &part : message.pdfParts) {
                const QString file = writeTemporaryPdf(*folder, part);
                part.data = QByteArray();
                attachments.addFile(file);
                QFile::remove(file);
                record.FieldByName(QStringLiteral("prilohy")).setAsInteger(attachments.itemCount());
            }
        }
        // A message's sender and subject are as long as its author made them: what the columns
        // hold is taken, and the clerk sees it in the dialog.
        if (message.sender) {
            db::Field &sender = record.FieldByName(QStringLiteral("odosielatel"));
            sender.setAsString(sender.clipped(*message.sender));
        }
        invoice::applyInvoiceRecognition(record, message.subject, message.bodyText, markChanged);
        db::Field &note = record.FieldByName(QStringLiteral("poznamka"));
        note.setAsString(note.clipped(message.subject));
    } catch (const EKolvarError &e) {
        widgets::showError(e.message());
        return false;
    }
    return true;
}

}  // namespace mail
