// Paging through the journal grid from top to bottom: the main window's own journal grid (its
// columns and row colouring) showing 100,000 records against the same grid showing every 100th of
// them (1,000 records of the same kinds and states), offscreen, PageDown and the grid drawn into
// an image per page. Two windows, each with its data module, page in turn (the short one starts
// over at its end), so both are measured under the same load of the shared machine.
//   bench_grid_paging [ROWS]   (default 100,000; the reference always has 1,000)
// Target: the median time per page at most 1.2x the reference's, over the whole long run and over
// its last tenth (a cost that grows with the position in the grid shows there).
#include "BenchProgram.h"
#include "data/KolvarDM.h"
#include "journal/Kolvar1.h"
#include "widgets/ScriptedDialogService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

struct Pages {
    std::vector<double> wall;   // PageDown and drawing
    std::vector<double> cpu;    // the same, processor time
    std::vector<double> cells;  // the page's cells read and coloured as the drawing does, without drawing
};

// The main window on the journal, showing every `every`-th record up to `rows` of them.
class JournalWindow {
public:
    JournalWindow(const QString &folder, int rows, int every)
    {
        TDMRSetup setup;
        setup.programFolder = folder;
        setup.iniFileName = QStringLiteral("kolvar.ini");
        setup.formats = platform::FormatSettings::slovak();
        dm = std::make_unique<TDMR>(setup);
        window = std::make_unique<TKolvar1Form>(*dm);
        window->resize(1024, 768);
        window->show();
        dm->QKolvar.Close();
        SetSQL(dm->QKolvar, QStringLiteral("select * from Kolvar where rowid % %1 = 0 order by c_podatelne, c_posty limit %2")
                                .arg(every)
                                .arg(rows));
        dm->QKolvar.Open();
        grid = window->findChild<widgets::DBGrid *>(QStringLiteral("DBgDennik"));
        image = QImage(grid->size(), QImage::Format_ARGB32_Premultiplied);
    }

    int rows() const { return dm->QKolvar.RecordCount(); }
    bool atEnd() const { return grid->currentIndex().row() >= rows() - 1; }
    void toTop() { QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier); }

    // One PageDown and the grid drawn, timed.
    void page(Pages &into)
    {
        grid->setFocus();
        QElapsedTimer t;
        t.start();
        const double cpu = bench::threadCpuMs();
        QTest::keyClick(grid, Qt::Key_PageDown);
        QPainter painter(&image);
        grid->render(&painter);
        painter.end();
        into.cpu.push_back(bench::threadCpuMs() - cpu);
        into.wall.push_back(t.nsecsElapsed() / 1e6);
        into.cells.push_back(readCells());
    }

    std::unique_ptr<TDMR> dm;
    std::unique_ptr<TKolvar1Form> window;
    widgets::DBGrid *grid = nullptr;
    QImage image;

private:
    // What the drawing asks of the model and the colouring hook for every cell on the page.
    double readCells() const
    {
        const QAbstractItemModel *model = grid->model();
        const int top = std::max(0, grid->rowAt(0));
        int bottom = grid->rowAt(grid->viewport()->height() - 1);
        if (bottom < 0)
            bottom = model->rowCount() - 1;
        const double start = bench::threadCpuMs();
        qsizetype sink = 0;
        for (int row = top; row <= bottom; ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                sink += model->data(index, Qt::DisplayRole).toString().size();
                sink += model->data(index, Qt::TextAlignmentRole).toInt();
                widgets::CellStyle style;
                grid->styleCell(index, style);
                sink += style.foreground.red();
            }
        }
        const double ms = bench::threadCpuMs() - start;
        return sink == -1 ? 0 : ms;
    }
};

double medianOf(const std::vector<double> &v, std::size_t from, std::size_t to)
{
    return bench::median(std::vector<double>(v.begin() + std::ptrdiff_t(from), v.begin() + std::ptrdiff_t(to)));
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = std::max(10000, bench::countArgument(argc, argv, 1, 100000));
    const int referenceRows = 1000;

    // The demo settings and user, with the records of the long grid.
    QTemporaryDir dir;
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir.path()));
    if (const QString error = bench::makeDemoFolder(dir.path(), rows); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    widgets::ScriptedDialogService dialogs;
    widgets::DialogServiceScope scope(&dialogs);
    JournalWindow longGrid(dir.path(), rows, 1);
    JournalWindow shortGrid(dir.path(), referenceRows, rows / referenceRows);
    if (!QTest::qWaitForWindowExposed(longGrid.window.get()) || longGrid.rows() != rows || shortGrid.rows() != referenceRows) {
        std::fprintf(stderr, "the grids show %d and %d rows\n", longGrid.rows(), shortGrid.rows());
        return 1;
    }

    // A warm-up through the short grid, then both in turn.
    Pages warmUp, longRun, reference;
    while (!shortGrid.atEnd())
        shortGrid.page(warmUp);
    shortGrid.toTop();
    QElapsedTimer total;
    total.start();
    while (!longGrid.atEnd()) {
        longGrid.page(longRun);
        if (shortGrid.atEnd())
            shortGrid.toTop();
        shortGrid.page(reference);
    }
    const double totalS = total.nsecsElapsed() / 1e9;

    const std::size_t pages = longRun.wall.size();
    std::printf("journal grid %dx%d, %d rows a page; %d rows: %zu pages, both grids in turn in %.1f s\n\n",
                longGrid.grid->width(), longGrid.grid->height(), rows / int(pages), rows, pages, totalS);
    std::printf("%-40s %10s %10s %8s %12s\n", "median per page", "1,000", "long", "ratio", "last tenth");
    bool within = true;
    auto line = [&](const char *name, const std::vector<double> &shortOne, const std::vector<double> &longOne) {
        const double ref = bench::median(shortOne);
        const double ratio = bench::median(longOne) / ref;
        const double last = medianOf(longOne, pages - pages / 10, pages) / medianOf(shortOne, pages - pages / 10, pages);
        within = within && ratio <= 1.2 && last <= 1.2;
        std::printf("%-40s %7.3f ms %7.3f ms %8.2f %12.2f  (target <= 1.2)\n", name, ref, bench::median(longOne), ratio, last);
    };
    line("PageDown and drawing, wall", reference.wall, longRun.wall);
    line("PageDown and drawing, processor", reference.cpu, longRun.cpu);
    line("cells read and coloured, processor", reference.cells, longRun.cells);
    std::printf("\nwithin target: %s\n", within ? "yes" : "no");
    return 0;
}
