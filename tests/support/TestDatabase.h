#pragma once

// A fresh SQLite database in a temporary folder, for one test.
#include "db/Connection.h"
#include "db/Query.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The first column of the first row a statement returns.
inline QVariant scalar(db::Connection &c, const QString &sql)
{
    db::Query q(&c);
    q.setSQLText(sql);
    q.Open();
    return q.Fields(0).Value();
}

class TestDatabase {
public:
    explicit TestDatabase(const QString &script = QString())
    {
        path = dir.filePath(QStringLiteral("test.sdb"));
        connection = std::make_unique<db::Connection>();
        connection->DatabaseName = path;
        connection->CreateIfMissing = true;
        connection->Open();
        if (!script.isEmpty())
            run(script);
    }

    // Runs statements outside the program's transaction and commits them.
    void run(const QString &script)
    {
        connection->executeScript(script);
        connection->SQLTransaction().CommitRetaining();
    }

    // A second, independent connection to the same file (another workstation).
    std::unique_ptr<db::Connection> another() const
    {
        auto c = std::make_unique<db::Connection>();
        c->DatabaseName = path;
        c->Open();
        return c;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<db::Connection> connection;
};
