#pragma once

// Records made as the program makes them: the number reserved first (a "-" row), then the
// record completed, which writes its creation entry and, with control codes on, its code.
#include "data/KolvarDM.h"

namespace testing {

// Appends a reservation to the data module's journal in its current office; returns its number.
inline QString reserveRecord(TDMR &dm)
{
    db::Query &q = dm.QKolvar;
    q.Append();
    q.FieldByName(QStringLiteral("typ_posty1")).setAsString(QStringLiteral("D"));
    q.FieldByName(QStringLiteral("odosielatel")).setAsString(QStringLiteral("-"));
    q.FieldByName(QStringLiteral("adresat")).setAsString(QStringLiteral("-"));
    q.Post();
    return q.FieldByName(QStringLiteral("id_posty")).AsString();
}

// Reserves a number and completes the record; returns its number.
inline QString registerRecord(TDMR &dm)
{
    const QString id = reserveRecord(dm);
    db::Query &q = dm.QKolvar;
    q.Edit();
    q.FieldByName(QStringLiteral("odosielatel")).setAsString(QStringLiteral("Mesto Nitra"));
    q.FieldByName(QStringLiteral("adresat")).setAsString(QStringLiteral("Podateľňa"));
    q.FieldByName(QStringLiteral("vec")).setAsString(QStringLiteral("Žiadosť o stanovisko"));
    q.Post();
    return id;
}

}  // namespace testing
