// Fills a Kolvar SQLite database (schema and code tables already in it) with generated records.
//   kolvar_generate DATABASE COUNT [USER...]
// USER names record creators besides the demo users novak and kovacova; the first of them is the
// clerk who will run the program and finds records assigned to him in "Nevybavené".
#include "KolvarGenerator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    KolvarGeneratorOptions options;
    if (args.size() >= 2)
        options.count = args[1].toInt(&ok);
    if (!ok || options.count < 0) {
        std::fprintf(stderr, "usage: kolvar_generate DATABASE COUNT [USER...]\n");
        return 2;
    }
    options.databasePath = args[0];
    if (args.size() > 2)
        options.clerk = args[2];
    for (const QString &user : args.mid(2)) {
        if (!options.users.contains(user))
            options.users << user;
    }
    QElapsedTimer timer;
    timer.start();
    const QString error = generateKolvarRecords(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "kolvar_generate: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%d records generated in %.1f s\n", options.count, double(timer.elapsed()) / 1000);
    return 0;
}
