/*
 * Applies a form's translation resource. LocalizeForm finds the resource by localizeResourceName,
 * localizeLines splits it into lines, and applyLocalizeLine follows each path=value line from the
 * form through named components, QObject-valued properties and item(int) collection entries to a
 * final property, which it writes. Names are matched without regard to case, and Caption and Hint
 * are mapped to Qt's property names. An EKolvarError from any line stops the remaining lines and
 * leaves LocalizeForm and LocalizeForms.
 */
#include "admin/Localize.h"

#include "platform/FormatSettings.h"
#include "platform/Resources.h"
#include "util/Errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QWidget>

namespace {

// Names the translations use for properties whose Qt name differs.
QString qtPropertyName(const QObject *object, const QString &name)
{
    // The mapping depends on the object's kind: buttons and labels give text, group boxes give
    // title, and windows give windowTitle. For any other object, Caption is looked up under its
    // own name.
    if (name.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0) {
        if (qobject_cast<const QAbstractButton *>(object) || qobject_cast<const QLabel *>(object))
            return QStringLiteral("text");
        if (qobject_cast<const QGroupBox *>(object))
            return QStringLiteral("title");
        if (const auto *w = qobject_cast<const QWidget *>(object); w && w->isWindow())
            return QStringLiteral("windowTitle");
    }
    if (name.compare(QLatin1String("Hint"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("toolTip");
    return name;
}

// The property of that name (without case), or an invalid one.
QMetaProperty findProperty(const QObject *object, const QString &name)
{
    const QString qtName = qtPropertyName(object, name);
    const QMetaObject *meta = object->metaObject();
    // Covers inherited properties as well, and the first case-insensitive match wins.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (qtName.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    }
    return QMetaProperty();
}

QObject *findComponent(QWidget *form, const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Searches every descendant of the form, not only direct children, and returns the first match
    // in findChildren order. An empty name never matches.
    const QList<QObject *> children = form->findChildren<QObject *>();
    for (QObject *child : children) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

bool isDelimiter(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

}  // namespace

QStringList localizeLines(const QByteArray &resource)
{
    QStringList lines;
    QByteArray line;
    for (qsizetype i = 0; i < resource.size(); ++i) {
        const auto byte = static_cast<unsigned char>(resource.at(i));
        // Example: "A=1\r\nB=2" gives only "A=1". The LF is dropped, and "B=2" has no CR after it,
        // so it is lost. A run of CRs yields empty lines, which applyLocalizeLine ignores because
        // they hold no "=".
        if (byte == '\r') {
            // Applied only when more of the resource follows.
            if (i + 1 < resource.size())
                lines << QString::fromUtf8(line);
            line.clear();
            continue;
        }
        // Drops tab and LF along with the other control bytes below CR. Each line is decoded as
        // UTF-8 only once it is complete.
        if (byte <= 12)
            continue;
        line += char(byte);
    }
    return lines;
}

void applyLocalizeLine(QWidget *form, const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return;
    const QString path = line.left(eq);
    const QString value = line.mid(eq + 1);

    QObject *object = form;
    // Leading tokens are tried as components, and each is searched across the whole form rather
    // than inside the previous one. After the first token that is not a component, every token is
    // treated as a property.
    bool componentsSoFar = true;
    qsizetype pos = 0;
    QString token;
    // Trace for "DBgUtvary.Columns[1].Title.Caption": DBgUtvary is a component; Columns is a
    // property holding an object whose item(1) is taken; Title is followed to its object; Caption
    // is last, so the loop breaks and it is written.
    for (;;) {
        qsizetype end = pos;
        while (end < path.size() && !isDelimiter(path.at(end)))
            ++end;
        token = path.mid(pos, end - pos);
        pos = end;
        if (componentsSoFar) {
            if (QObject *component = findComponent(form, token)) {
                object = component;
                ++pos;
                continue;
            }
            componentsSoFar = false;
        }
        if (pos >= path.size())
            break;
        const QMetaProperty property = findProperty(object, token);
        if (!property.isValid())
            throw EKolvarError(QStringLiteral("Unknown property %1").arg(token));
        // Only a property whose type is a QObject pointer can be followed. Any other type, or a
        // null object, ends in "Invalid property path".
        QObject *held = property.metaType().flags().testFlag(QMetaType::PointerToQObject) ? property.read(object).value<QObject *>() : nullptr;
        if (!held)
            throw EKolvarError(QStringLiteral("Invalid property path %1").arg(token));
        object = held;
        if (path.at(pos) == QLatin1Char('[')) {
            if (held->metaObject()->indexOfMethod("item(int)") < 0)
                throw EKolvarError(QStringLiteral("Indexed property, but no collection!"));
            ++pos;
            qsizetype close = pos;
            while (close < path.size() && !isDelimiter(path.at(close)))
                ++close;
            const QString indexText = path.mid(pos, close - pos);
            bool ok = false;
            const int index = indexText.toInt(&ok);
            if (!ok)
                throw EKolvarError(QStringLiteral("\"%1\" nie je platné celé číslo").arg(indexText));
            QObject *item = nullptr;
            QMetaObject::invokeMethod(held, "item", Q_RETURN_ARG(QObject *, item), Q_ARG(int, index));
            if (!item)
                throw EKolvarError(QStringLiteral("Index %1 je mimo zoznamu").arg(index));
            object = item;
            // Together with the step below, this skips both the "]" and the "." after it.
            pos = close + 1;  // past the "]"
        }
        ++pos;  // past the delimiter
    }
    // The value is always passed as a string, so a property that cannot take it from text makes
    // write fail and raises the error below.
    const QMetaProperty property = findProperty(object, token);
    if (!property.isValid() || !property.isWritable())
        throw EKolvarError(QStringLiteral("Unknown property %1").arg(token));
    if (!property.write(object, QVariant(value)))
        throw EKolvarError(QStringLiteral("Hodnotu \"%1\" nie je možné nastaviť vlastnosti %2").arg(value, token));
}

QString localizeResourceName(const QWidget *form, const QString &languageCode)
{
    // For example, class TRSpisForm with "enu" gives "TRSPISFORM_ENU". Non-ASCII letters are left
    // as they are.
    QString name = QString::fromLatin1(form->metaObject()->className()) + QLatin1Char('_') + languageCode;
    // ASCII letters only.
    for (QChar &c : name) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return name;
}

bool LocalizeForm(QWidget *form)
{
    const auto resource = platform::rcData(localizeResourceName(form, platform::FormatSettings::current().languageCode));
    if (!resource)
        return false;
    // Lines apply in order, so a later line for the same property overwrites an earlier one.
    for (const QString &line : localizeLines(*resource))
        applyLocalizeLine(form, line);
    return true;
}

void LocalizeForms()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    // The result is ignored: a window without a translation is skipped, but an exception ends the
    // loop.
    for (QWidget *w : windows)
        LocalizeForm(w);
}
