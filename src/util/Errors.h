#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Errors that stop an action. They carry the Slovak text the user sees; the application
// object shows any of them that escapes an event handler in the standard error box.
class EKolvarError : public std::exception {
public:
    explicit EKolvarError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A rule or the database refused something. nativeCode is the engine's own error code
// (SQLite extended result code, ODBC native error), 0 when the error is not the engine's.
class EDatabaseError : public EKolvarError {
public:
    explicit EDatabaseError(QString message, int nativeCode = 0, QString sqlState = QString())
        : EKolvarError(std::move(message)), m_nativeCode(nativeCode), m_sqlState(std::move(sqlState)) {}
    int nativeCode() const noexcept { return m_nativeCode; }
    const QString &sqlState() const noexcept { return m_sqlState; }

private:
    int m_nativeCode;
    QString m_sqlState;
};

// A text that should have been a number or a date was not one.
class EConvertError : public EKolvarError {
public:
    using EKolvarError::EKolvarError;
};
