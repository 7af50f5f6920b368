#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Translations of forms: a resource named after the form's class and the user's language
// ("TRSPISFORM_ENU") holds lines path=value that overwrite properties of the form and its
// components, e.g. "Caption=Dossier", "btnPrenes.Caption=Transfer" or
// "DBgUtvary.Columns[1].Title.Caption=Department".

// The lines of a translation: a CR ends a line, bytes 0 to 12 are dropped wherever they stand,
// and a line counts only when something follows its CR (so the last one needs CR LF too).
// Lines may be of any length: a long caption is kept whole rather than cut.
QStringList localizeLines(const QByteArray &resource);

// Applies one line to the form; a line without "=" does nothing. Raises EKolvarError for a path
// that does not resolve or a value the property does not take.
void applyLocalizeLine(QWidget *form, const QString &line);

// The resource name of a form for a language code, e.g. TRSPISFORM_ENU.
QString localizeResourceName(const QWidget *form, const QString &languageCode);

// Applies the form's translation for the user's language; false when there is none.
bool LocalizeForm(QWidget *form);
// Every top-level window, in the application's order.
void LocalizeForms();
