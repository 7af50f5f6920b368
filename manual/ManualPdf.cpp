// Lays out the manual from its Markdown text and the program's pictures and writes it as PDF.
//
//   kolvar_manualpdf MANUAL.md PICTURES_FOLDER OUTPUT.pdf
//
// The first level-1 heading is the title; a table of contents follows it. Every further level-1
// heading opens a chapter on a new page; chapters and their sections are numbered. A picture
// the text names but the folder lacks is an error, so a manual is never made without them.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextTable>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString FooterText = QStringLiteral("Kolvar – používateľská príručka");
const qreal ScreenDpi = 96.0;  // the pictures are screenshots

int fail(const QString &message)
{
    std::fprintf(stderr, "kolvar_manualpdf: %s\n", qPrintable(message));
    return 1;
}

struct Heading {
    QTextBlock block;
    int level;
    QString text;  // with its number
};

// Numbers chapters (level 1) and sections (level 2); the first level-1 heading, the title,
// gets none. Chapters after the title begin on a new page.
std::vector<Heading> numberHeadings(QTextDocument &doc)
{
    std::vector<Heading> headings;
    bool title = true;
    int chapter = 0, section = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 1 || level > 2)
            continue;
        QTextCursor cursor(block);
        if (level == 1 && title) {
            title = false;
            QTextBlockFormat format = block.blockFormat();
            format.setAlignment(Qt::AlignHCenter);
            format.setTopMargin(120);
            format.setBottomMargin(40);
            cursor.setBlockFormat(format);
            continue;
        }
        QString number;
        if (level == 1) {
            number = QString::number(++chapter);
            section = 0;
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.setBlockFormat(format);
        } else {
            number = QStringLiteral("%1.%2").arg(chapter).arg(++section);
        }
        cursor.movePosition(QTextCursor::StartOfBlock);
        cursor.insertText(number + QStringLiteral("  "));
        headings.push_back({block, level, block.text()});
    }
    return headings;
}

// Pictures at the size the screen showed them, narrowed to the text width. Returns the names
// the folder lacks.
QStringList fitPictures(QTextDocument &doc, const QString &folder, qreal deviceDpi, qreal textWidth)
{
    QStringList missing;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QString path = QUrl(image.name()).isRelative() ? folder + QLatin1Char('/') + image.name()
                                                                   : QUrl(image.name()).toLocalFile();
            const QSize size = QImageReader(path).size();
            if (!size.isValid()) {
                missing << image.name();
                continue;
            }
            // Image sizes are in screen pixels; the layout scales them to the device.
            const qreal widest = textWidth * ScreenDpi / deviceDpi;
            qreal width = size.width();
            qreal height = size.height();
            if (width > widest) {
                height *= widest / width;
                width = widest;
            }
            image.setWidth(width);
            image.setHeight(height);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
    return missing;
}

// Commands and file names in Liberation Mono (whatever the machine's fixed font is, the manual
// embeds the same fonts); long lines of examples wrap rather than run off the page.
void useFonts(QTextDocument &doc)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines()) {
            QTextBlockFormat format = block.blockFormat();
            format.setNonBreakableLines(false);
            QTextCursor(block).setBlockFormat(format);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().fontFixedPitch() && !block.blockFormat().hasProperty(QTextFormat::BlockCodeFence))
                continue;
            QTextCharFormat mono;
            mono.setFontFamilies({QStringLiteral("Liberation Mono")});
            mono.setFontFixedPitch(true);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(mono);
        }
    }
}

// Tables of the text: single thin lines and some room around the words.
void styleTables(QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        QTextTable *table = qobject_cast<QTextTable *>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        format.setBorderCollapse(true);
        format.setBorder(1);
        format.setBorderBrush(QColor(120, 120, 120));
        format.setCellPadding(4);
        format.setCellSpacing(0);
        table->setFormat(format);
    }
}

// The table of contents after the title: one row per heading, its page number filled in later.
QTextTable *insertContents(const std::vector<Heading> &headings)
{
    if (headings.empty())
        return nullptr;
    // A block of its own at the end of what precedes the first chapter (the title and its words).
    QTextCursor cursor(headings.front().block.previous());
    cursor.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat plain;
    plain.setTopMargin(24);
    QTextCharFormat titleFormat;
    titleFormat.setFontWeight(QFont::Bold);
    titleFormat.setFontPointSize(14);
    cursor.insertBlock(plain, titleFormat);
    cursor.insertText(QStringLiteral("Obsah"));

    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(2);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 90),
                                      QTextLength(QTextLength::PercentageLength, 10)});
    format.setTopMargin(12);
    QTextTable *table = cursor.insertTable(int(headings.size()), 2, format);
    for (int row = 0; row < int(headings.size()); ++row) {
        const Heading &h = headings[size_t(row)];
        QTextCharFormat text;
        text.setFontWeight(h.level == 1 ? QFont::Bold : QFont::Normal);
        QTextCursor cell = table->cellAt(row, 0).firstCursorPosition();
        QTextBlockFormat indent;
        indent.setLeftMargin(h.level == 1 ? 0 : 24);
        cell.setBlockFormat(indent);
        cell.insertText(h.text, text);
        QTextCursor page = table->cellAt(row, 1).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        page.setBlockFormat(right);
        page.insertText(QStringLiteral("00"), text);
    }
    return table;
}

int pageOf(const QTextDocument &doc, const QTextBlock &block, qreal pageHeight)
{
    // A chapter starts exactly on a page's top edge; a pixel more keeps rounding off it.
    return int((doc.documentLayout()->blockBoundingRect(block).top() + 1) / pageHeight) + 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: kolvar_manualpdf MANUAL.md PICTURES_FOLDER OUTPUT.pdf"));
    QFile input(args[1]);
    if (!input.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args[1]));
    const QString pictures = QFileInfo(args[2]).absoluteFilePath();

    QSaveFile output(args[3]);
    if (!output.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    QPdfWriter writer(&output);
    writer.setTitle(FooterText);
    writer.setCreator(QStringLiteral("Kolvar"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 15, 20, 12),
                                     QPageLayout::Millimeter));

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(10.5);
    const QUrl base = QUrl::fromLocalFile(pictures + QLatin1Char('/'));
    const qreal width = writer.width();
    const qreal footer = writer.resolution() * 0.4;  // a line for the page number
    const qreal bodyHeight = writer.height() - footer;
    // Laid out on the PDF's pages. Only once the text is complete: a document changed after it
    // was laid out on a paged device may lose the layout of some of its paragraphs.
    const auto layOut = [&](QTextDocument &doc) {
        doc.setDefaultFont(font);
        doc.setDocumentMargin(0);
        QTextOption wrap = doc.defaultTextOption();
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(wrap);
        // Room on every page above its first line, for the accents of a capital (Ú, Č).
        QTextFrameFormat frame = doc.rootFrame()->frameFormat();
        frame.setTopMargin(writer.resolution() / 20);
        doc.rootFrame()->setFrameFormat(frame);
        doc.setBaseUrl(base);
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setPageSize(QSizeF(width, bodyHeight));
    };

    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setBaseUrl(base);
    doc.setMarkdown(QString::fromUtf8(input.readAll()), QTextDocument::MarkdownDialectGitHub);
    const QStringList missing = fitPictures(doc, pictures, writer.resolution(), width);
    if (!missing.isEmpty())
        return fail(QStringLiteral("pictures missing in %1: %2").arg(pictures, missing.join(QStringLiteral(", "))));
    styleTables(doc);
    useFonts(doc);
    const std::vector<Heading> headings = numberHeadings(doc);
    if (headings.empty())
        return fail(QStringLiteral("%1 has no chapters").arg(args[1]));
    QTextTable *contents = insertContents(headings);

    // Page numbers of the contents, from a copy laid out as the manual will be. The numbers are
    // as wide as their placeholders, so writing them moves nothing.
    {
        std::unique_ptr<QTextDocument> copy(doc.clone());
        layOut(*copy);
        for (int row = 0; row < int(headings.size()); ++row) {
            const QTextBlock block = copy->findBlockByNumber(headings[size_t(row)].block.blockNumber());
            QTextCursor cell = contents->cellAt(row, 1).firstCursorPosition();
            cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cell.insertText(QString::number(pageOf(*copy, block, bodyHeight)).rightJustified(2, u' '));
        }
    }
    layOut(doc);

    QPainter painter(&writer);
    QFont footerFont(font);
    footerFont.setPointSizeF(8.5);
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        const QRectF clip(0, page * bodyHeight, width, bodyHeight);
        painter.translate(0, -page * bodyHeight);
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        if (page == 0)
            continue;
        painter.setFont(footerFont);
        painter.setPen(QColor(90, 90, 90));
        const QRectF line(0, bodyHeight, width, footer);
        painter.drawLine(line.topLeft() + QPointF(0, footer * 0.25), line.topRight() + QPointF(0, footer * 0.25));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignBottom, FooterText);
        painter.drawText(line, Qt::AlignRight | Qt::AlignBottom, QString::number(page + 1));
    }
    if (!painter.end())
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    if (!output.commit())
        return fail(QStringLiteral("cannot write %1").arg(args[3]));
    return 0;
}
